"""Runs a snippet in a new interpreter and describes how it ended.

Module initialisation happens once per interpreter, so every import check
needs a process of its own with a path we control.
"""

import json
import os
import subprocess
import sys
import textwrap

# Executed in the child: runs the snippet, then prints one JSON line.
_DRIVER = textwrap.dedent(
    """
    import json, sys

    def describe(exc):
        if exc is None:
            return None
        kind = type(exc)
        return {
            "type": kind.__qualname__ if kind.__module__ == "builtins"
            else kind.__module__ + "." + kind.__qualname__,
            "message": str(exc),
            "has_traceback": exc.__traceback__ is not None,
        }

    report = {}
    try:
        exec(compile(sys.argv[1], "<snippet>", "exec"), {"report": report})
        error = None
    except BaseException as exc:
        error = describe(exc)
        error["cause"] = describe(exc.__cause__)
        error["context"] = describe(exc.__context__)
        error["cause_is_context"] = (exc.__cause__ is not None
                                     and exc.__cause__ is exc.__context__)
        error["suppress_context"] = exc.__suppress_context__
    print(json.dumps({
        "error": error,
        "report": report,
        "asset_imported": "asset_asrl" in sys.modules,
        "native_imported": "velmaris_harmonics_native" in sys.modules,
    }))
    """
)


def run_fresh(snippet, *, path=(), cwd, no_site=False, timeout=120):
    """Runs `snippet` in a new `sys.executable` and returns its JSON report.

    `path` entries go first on sys.path (through PYTHONPATH); with `no_site`
    the interpreter starts without site-packages (-S).
    """
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP", "PYTHONSAFEPATH")}
    env["PYTHONNOUSERSITE"] = "1"
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    if path:
        env["PYTHONPATH"] = os.pathsep.join(str(p) for p in path)
    command = [sys.executable]
    if no_site:
        command.append("-S")
    command += ["-c", _DRIVER, textwrap.dedent(snippet)]
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=timeout)
    assert done.returncode == 0, (
        f"child exited with {done.returncode}\nstdout:\n{done.stdout}\nstderr:\n{done.stderr}")
    lines = done.stdout.strip().splitlines()
    assert lines, f"child printed nothing\nstderr:\n{done.stderr}"
    return json.loads(lines[-1])
