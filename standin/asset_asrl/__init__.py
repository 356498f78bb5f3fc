"""Stand-in for the ASSET toolkit's Python package (tests and demo only)."""

from ._asset import VectorFunction, kkt_evaluate

__all__ = ["VectorFunction", "kkt_evaluate"]
