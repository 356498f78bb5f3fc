"""The TypeError text that the binding layer builds for a call that matches
no signature, composed here from its parts."""

MATRIX = "numpy.ndarray[numpy.float64[m, n]]"


def signature(function_class_name):
    return (f"(C: {MATRIX}, S: {MATRIX}, degree: int, order: int, /) -> "
            f"{function_class_name}")


def _shown(value):
    try:
        return repr(value)
    except Exception:
        return "<repr raised Error>"


def mismatch_message(function_class_name, *args, **kwargs):
    invoked = ", ".join(_shown(a) for a in args)
    if kwargs:
        invoked += ("; " if args else "") + "kwargs: " + ", ".join(
            f"{name}={_shown(value)}" for name, value in kwargs.items())
    return ("acceleration_function(): incompatible function arguments. "
            "The following argument types are supported:\n"
            f"    1. {signature(function_class_name)}\n"
            "\nInvoked with: " + invoked)
