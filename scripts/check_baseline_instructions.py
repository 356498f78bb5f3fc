"""Checks that the shipped module runs on an AVX2-only processor: outside the
AVX-512 unit (group_evaluation_avx512.cpp, reached only after the run-time
check), its machine code holds no AVX-512 instruction.

An instruction is AVX-512 when it is EVEX-encoded (first byte 0x62 after any
segment or address-size prefix: in 64-bit mode that byte is nothing else), or
when objdump shows a zmm register, a mask register, an embedded broadcast
{1toN} or one of xmm16-31/ymm16-31. Where each instruction comes from is read
from the linker's map of the build: the input sections of the AVX-512 unit are
allowed when they hold that unit's own code (its plain .text) or a function
named in its own namespaces (velmaris::avx512, velmaris::avx512_kernels). An
inline function the unit shares with the rest of the module may have been
kept from the unit's AVX-512 copy by the linker: that is a failure.

Usage: check_baseline_instructions.py MODULE.so LINK_MAP
"""

import re
import subprocess
import sys

UNIT = "group_evaluation_avx512.cpp.o"
UNIT_NAMES = ("8velmaris6avx512", "8velmaris14avx512_kernels")
PLAIN_TEXT = {".text", ".text.unlikely", ".text.hot", ".text.startup", ".text.exit"}
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x67}
AVX512_OPERAND = re.compile(r"%zmm|%k[0-7]\b|\{1to\d+\}|%[xy]mm(1[6-9]|2\d|3[01])\b")
INPUT_SECTION = re.compile(r"^ (\.text\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$")
PLACEMENT = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t(.*)$")


def text_sections(link_map):
    """(start, end, section name, input file) of every .text input section."""
    lines = open(link_map).read().split("Linker script and memory map", 1)[1].splitlines()
    sections = []
    pending = None
    for line in lines:
        match = INPUT_SECTION.match(line)
        if match:
            name, start, size, source = match.groups()
            pending = None if start else name
            if start:
                sections.append((int(start, 16), int(start, 16) + int(size, 16), name, source))
            continue
        if pending:
            placed = PLACEMENT.match(line)
            if placed:
                start, size, source = placed.groups()
                sections.append((int(start, 16), int(start, 16) + int(size, 16), pending, source))
            pending = None
    return [s for s in sections if s[1] > s[0]]


def allowed(section):
    _, _, name, source = section
    if UNIT not in source:
        return False
    return name in PLAIN_TEXT or any(unit_name in name for unit_name in UNIT_NAMES)


def is_avx512(raw, text):
    first = next((b for b in raw if b not in PREFIXES), None)
    return first == 0x62 or AVX512_OPERAND.search(text) is not None


def section_at(sections, address):
    for section in sections:
        if section[0] <= address < section[1]:
            return section
    return None


def demangle(name):
    mangled = name.split(".text.", 1)[-1].split(".", 1)[0] if name.startswith(".text.") else name
    if not mangled.startswith("_Z"):
        return name
    return subprocess.run(["c++filt", mangled], capture_output=True, text=True).stdout.strip()


def main(module, link_map):
    sections = text_sections(link_map)
    listing = subprocess.run(["objdump", "-d", "--insn-width=15", module],
                             capture_output=True, text=True, check=True).stdout
    counted = {"baseline": 0, "AVX-512 unit": 0}
    avx512_in_unit = 0
    failures = {}
    for line in listing.splitlines():
        match = INSTRUCTION.match(line)
        if not match:
            continue
        address = int(match.group(1), 16)
        raw = bytes.fromhex(match.group(2).replace(" ", ""))
        section = section_at(sections, address)
        in_unit = section is not None and allowed(section)
        counted["AVX-512 unit" if in_unit else "baseline"] += 1
        if not is_avx512(raw, match.group(3)):
            continue
        if in_unit:
            avx512_in_unit += 1
        else:
            where = demangle(section[2]) + " from " + section[3] if section else "no input section"
            failures.setdefault(where, []).append(f"{address:x}: {match.group(3)}")

    print(f"{module}: {counted['baseline']} instructions outside the AVX-512 unit, "
          f"{counted['AVX-512 unit']} inside it ({avx512_in_unit} of them AVX-512)")
    if avx512_in_unit == 0:
        print("No AVX-512 instruction found even in the AVX-512 unit: the map does not "
              "match the module, or the unit was not built", file=sys.stderr)
        return 1
    if failures:
        print("AVX-512 instructions outside the run-time-chosen unit:", file=sys.stderr)
        for where, instructions in failures.items():
            print(f"  {where}: {len(instructions)}, first {instructions[0]}", file=sys.stderr)
        return 1
    print("No AVX-512 instruction outside the AVX-512 unit: the module runs on x86-64-v3.")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
