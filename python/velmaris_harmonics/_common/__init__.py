"""Floor 0 of the package: its warnings, its errors, ASSET imported on first use, the cores, the public names.

Imports no other room."""
