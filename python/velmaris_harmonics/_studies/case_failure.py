"""What a case whose solve raised leaves in its slot of the results."""

import traceback
from dataclasses import dataclass

from .._common.shown_as import shown_as


@shown_as("velmaris_harmonics.dask")
@dataclass(frozen=True)
class CaseFailure:
    """What a case whose ``solve`` raised leaves in its slot of map_cases's results.

    The other cases are unaffected.

    Parameters
    ----------
    index : int
        The case's position in the cases given to map_cases.
    exception_type : str
        The exception's qualified class name, e.g. "builtins.ValueError"
        (the class itself need not import where the results are read).
    message : str
        ``str`` of the exception.
    traceback : str
        The formatted traceback, as the worker saw it.

    Examples
    --------
    >>> from velmaris_harmonics.dask import CaseFailure
    >>> failure = CaseFailure.of(3, ValueError("no transfer for rise 0.2"))
    >>> print(failure)
    case 3 failed: builtins.ValueError: no transfer for rise 0.2
    """

    index: int
    exception_type: str
    message: str
    traceback: str

    @classmethod
    def of(cls, index: int, error: BaseException) -> "CaseFailure":
        """The failure of case ``index`` that raised ``error``.

        Parameters
        ----------
        index : int
            The case's position.
        error : BaseException
            What its solve raised.

        Returns
        -------
        CaseFailure
            With the error's type, message and traceback as text.
        """
        kind = type(error)
        return cls(index, f"{kind.__module__}.{kind.__qualname__}", str(error),
                   "".join(traceback.format_exception(error)))

    def __str__(self) -> str:
        return f"case {self.index} failed: {self.exception_type}: {self.message}"
