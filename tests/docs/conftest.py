"""The site's tests: its pages' code, its example scripts and its build."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
