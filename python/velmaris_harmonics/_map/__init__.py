"""Floor 4: the map of the radial perturbing acceleration, and its progress line.

Imports the rooms below it."""
