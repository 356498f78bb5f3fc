import sys
from pathlib import Path

# The independent closed-form reference of the field lives beside the stand-in tests.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
