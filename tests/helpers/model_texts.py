"""Texts of small model files, written by the tests: ICGEM headers and records, SHADR tables."""

from __future__ import annotations

from helpers import egm96


def icgem_text(coefficients, *, max_degree=4, errors="no", norm="fully_normalized",
               modelname=egm96.KEYWORDS["modelname"], gm=egm96.KEYWORDS["earth_gravity_constant"],
               radius=egm96.KEYWORDS["radius"], gm_keyword="earth_gravity_constant",
               tide_system=egm96.KEYWORDS["tide_system"], omit=(), extra_records=()):
    """An ICGEM file: header keywords (``omit`` leaves some out, EGM96's unless given), then one gfc line
    per coefficient.

    ``coefficients`` maps (n, m) to (C, S) texts; with errors other than 'no'
    each record gets the standard deviations that kind announces. The header
    ends on line 12; ``extra_records`` start on line 14.
    """
    header = {
        "product_type": "gravity_field", "modelname": modelname, gm_keyword: gm, "radius": radius,
        "max_degree": str(max_degree), "errors": errors, "norm": norm, "tide_system": tide_system,
    }
    lines = ["written by the companion's tests", "begin_of_head ====="]
    lines += [f"{keyword:<26} {value}" for keyword, value in header.items() if keyword not in omit]
    lines += ["key    L    M    C    S", "end_of_head ====="]
    sigmas = {"no": "", "calibrated": " 1.0E-12 1.0E-12", "formal": " 1.0E-12 1.0E-12",
              "calibrated_and_formal": " 1.0E-12 1.0E-12 2.0E-12 2.0E-12"}[errors]
    lines.append(f"gfc 0 0 1.0E+00 0.0E+00{sigmas}")
    lines += list(extra_records)  # on line 14 and on, before the triangle is complete
    lines += [f"gfc {n:4d} {m:4d} {c} {s}{sigmas}" for (n, m), (c, s) in coefficients.items()]
    return "\n".join(lines) + "\n"


def shadr_header(radius_km="1.7380000000000000E+03", gm_km3="4.9028001224452998E+03",
                 degree=4, order=4, normalisation=1):
    fields = [radius_km, gm_km3, "1.0000000000000000E-04", f"{degree:5d}", f"{order:5d}",
              f"{normalisation:5d}", "0.0000000000000000E+00", "0.0000000000000000E+00"]
    # Records are padded to a fixed length with blanks, as the tables are.
    return ",".join(f"{field:>24}" for field in fields).ljust(250)


def shadr_record(n, m, c, s):
    return (f"{n:5d},{m:5d},{c:>24},{s:>24},"
            f"{'1.0000000000000000E-12':>24},{'1.0000000000000000E-12':>24}").ljust(122)


def shadr_text(coefficients, **header):
    """A SHADR table: the header record, then one record per (n, m): (C, S) texts; CRLF lines."""
    lines = [shadr_header(**header)] + [shadr_record(n, m, c, s) for (n, m), (c, s) in coefficients.items()]
    return "\r\n".join(lines) + "\r\n"
