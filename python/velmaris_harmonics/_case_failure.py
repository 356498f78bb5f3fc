"""What a case whose solve raised leaves in its slot of the results."""

import traceback
from dataclasses import dataclass


@dataclass(frozen=True)
class CaseFailure:
    """A case whose ``solve`` raised; the other cases are unaffected.

    Attributes:
        index: the case's position in the cases given to ``map_cases``.
        exception_type: the exception's qualified class name, e.g.
            "builtins.ValueError" (the class itself need not import where the
            results are read).
        message: ``str`` of the exception.
        traceback: the formatted traceback, as the worker saw it.
    """

    index: int
    exception_type: str
    message: str
    traceback: str

    @classmethod
    def of(cls, index: int, error: BaseException) -> "CaseFailure":
        kind = type(error)
        return cls(index, f"{kind.__module__}.{kind.__qualname__}", str(error),
                   "".join(traceback.format_exception(error)))

    def __str__(self) -> str:
        return f"case {self.index} failed: {self.exception_type}: {self.message}"
