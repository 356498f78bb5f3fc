"""Floor 2: the field as ASSET functions of body-fixed or inertial positions, and their arguments.

Imports _common, _models and _frames."""
