"""Floor 1: model files (ICGEM, SHADR), their headers, records and numbers, and the GravityModel they give.

Imports _common alone; needs NumPy, never ASSET."""
