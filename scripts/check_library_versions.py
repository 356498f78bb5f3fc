"""Checks that the module needs no newer C or C++ run-time library than
asset_asrl's own extension does: for each versioned library interface (glibc,
libstdc++'s GLIBCXX and CXXABI, libgcc's GCC), the newest version the module
refers to is no newer than the newest asset_asrl's refers to. asset_asrl and
the module pass C++ objects to each other, and every system that runs
asset_asrl must run the module.

Usage: check_library_versions.py MODULE.so ASSET_EXTENSION.so
"""

import re
import subprocess
import sys

VERSIONED = re.compile(r"\((GLIBC|GLIBCXX|CXXABI|GCC)_([0-9.]+)\)")


def newest_versions(library):
    table = subprocess.run(["objdump", "-T", library], capture_output=True, text=True,
                           check=True).stdout
    newest = {}
    for interface, version in VERSIONED.findall(table):
        number = tuple(int(part) for part in version.split("."))
        newest[interface] = max(newest.get(interface, number), number)
    return newest


def dotted(version):
    return ".".join(map(str, version))


def main(module, asset):
    ours, theirs = newest_versions(module), newest_versions(asset)
    failed = False
    for interface in sorted(ours):
        verdict = "ok" if ours[interface] <= theirs.get(interface, ()) else "NEWER"
        failed |= verdict != "ok"
        print(f"  {interface:8} module {dotted(ours[interface]):8} "
              f"asset_asrl {dotted(theirs.get(interface, ())) or '-':8} {verdict}")
    if failed:
        print("The module needs a newer run-time library than asset_asrl does", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
