"""ASSET's vector functions, imported when a function first needs them."""


def vector_functions():
    import asset_asrl.VectorFunctions as vf

    return vf
