"""Floor 3: many solves in one field: the cases of a Dask cluster, their failures, threads per solve.

Imports the rooms below it; Dask itself only inside a worker's call."""
