"""Floor 3 of the package: the fitted field's file, one versioned, checksummed, memory-mapped file of named
arrays and a JSON header; the identity of the model a field was fitted to; and the fitted potential itself:
its builder (``potential_fitting``) and the NumPy reading of its layout (``fitted_layout``)."""
