"""Floor 3 of the package: the fitted field's file, one versioned, checksummed, memory-mapped file of named
arrays and a JSON header, and the identity of the model a field was fitted to."""
