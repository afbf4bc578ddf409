#!/usr/bin/python3
"""Generates vexlor-cli/tests/input/offset_cases.inc: decimal texts, integer
origins and the f32 that the offset of each text's value from its origin
rounds to, computed with exact rational arithmetic (fractions.Fraction) and
rounded to nearest, ties to even, by integer arithmetic. The table reader's
offsets are checked against it.

The cases: what tables of Unix seconds and large counters hold, texts whose
offset lies on or next to a midpoint between two floats (some in 30 or more
digits), values far below and far above their origin, exponents, signs,
negative origins and origins past 2^63.

Run with Debian's python3 (standard library only):
    /usr/bin/python3 tools/gen_offset_cases.py
"""

import os
import random
import struct
from decimal import Decimal, getcontext
from fractions import Fraction

OUT = os.path.join(os.path.dirname(__file__), "..", "vexlor-cli", "tests", "input", "offset_cases.inc")
getcontext().prec = 400


def f32_bits(q):
    """Bits of the f32 nearest to the rational q (ties to even; +0 for 0)."""
    if q == 0:
        return 0
    sign = 0x80000000 if q < 0 else 0
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    step = max(e - 23, -149)
    scaled = a / Fraction(2) ** step
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    value = Fraction(n) * Fraction(2) ** step
    if value >= Fraction(2) ** 128:
        return sign | 0x7F800000
    return sign | struct.unpack(">I", struct.pack(">f", float(value)))[0]


def exact_text(q, digits=None):
    """A decimal text of the rational q: exact when its expansion ends,
    else `digits` significant digits."""
    d = Decimal(q.numerator) / Decimal(q.denominator)
    if digits:
        return format(d, f".{digits}g")
    return format(d.normalize(), "f")


def midpoint_cases(rng, origin, count):
    """Offsets on and next to f32 midpoints, written out in full."""
    out = []
    for _ in range(count):
        exp = rng.randrange(-30, 26)
        mant = rng.randrange(1 << 23, 1 << 24)
        lo = Fraction(mant) * Fraction(2) ** (exp - 23)
        mid = lo + Fraction(2) ** (exp - 24)
        off = mid * rng.choice((1, -1))
        tweak = rng.choice((0, 0, 1, -1))
        value = origin + off + tweak * Fraction(1, 10 ** rng.randrange(12, 40))
        out.append(exact_text(value))
    return out


def short_midpoint_cases(rng, origin, count):
    """Offsets one unit of the last digit beside an f32 midpoint, in at most
    19 digits: the integer fast path's own range, where a double quotient
    lands exactly on the midpoint although the decimal does not."""
    out = []
    for _ in range(count):
        j = rng.randrange(1, 4)
        mid = Fraction(2 * rng.randrange(1 << 22, 1 << 23) + 1) * Fraction(2) ** (j - 1) + Fraction(2) ** (23 + j)
        whole = origin + mid * rng.choice((1, -1))
        frac_digits = 19 - len(str(abs(int(whole))))
        if frac_digits < 1:
            continue
        out.append(exact_text(whole + rng.choice((1, -1)) * Fraction(1, 10 ** frac_digits)))
    return out


def table_cases(rng, origin, count):
    """What a table of such values holds: a few digits after the point."""
    out = []
    for _ in range(count):
        off = Fraction(rng.randrange(-(1 << 26), 1 << 26), 10 ** rng.randrange(0, 10))
        out.append(exact_text(origin + off))
    return out


def main():
    rng = random.Random(20240601)
    origins = [1797290000, -1797290000, 1048576, 16777217, 4503599627370497, 12345678901234567890, -(2 ** 70)]
    rows = []
    fixed = [
        ("1797290304", 1797290000),
        ("1797290304.5", 1797290000),
        ("1797290000", 1797290000),
        ("1797290000.0000001", 1797290000),
        ("179729000.01e1", 1797290000),
        ("1.7972903045e9", 1797290000),
        ("+1797290304.25", 1797290000),
        ("-1797290304.25", -1797290000),
        ("-1797290304.25", 1797290000),
        ("0", 1797290000),
        ("-0.0", 1797290000),
        ("1e-30", 16777219),
        ("-1e-30", 16777219),
        ("1e-1000000", 16777219),
        ("0.03", 16777219),
        ("-0.03", 16777219),
        ("1e39", 1797290000),
        ("-1e400", 1797290000),
        ("3.4028235677973366e38", 1048576),
        ("1" + "0" * 40 + "e-40", 1048576),
        ("1797290304." + "0" * 50 + "1", 1797290000),
        ("1797290304.49999999999999999999999999999", 1797290000),
        ("1797290000000000000000.5", 1797290000000000000000),
    ]
    # Origins are doubles: every case uses the double the reader is given.
    for text, origin in fixed:
        rows.append((text, Fraction(float(origin))))
    for origin in origins:
        o = Fraction(float(origin))
        rows += [(t, o) for t in midpoint_cases(rng, o, 40)]
        rows += [(t, o) for t in short_midpoint_cases(rng, o, 30)]
        rows += [(t, o) for t in table_cases(rng, o, 20)]
    with open(OUT, "w") as f:
        f.write("// Generated by tools/gen_offset_cases.py: {text, origin, f32 bits of the exact\n")
        f.write("// (text value - origin) rounded to nearest, ties to even}. Do not edit.\n")
        for text, origin in rows:
            bits = f32_bits(Fraction(Decimal(text)) - origin)
            f.write(f'{{"{text}", {float(origin)!r}, 0x{bits:08x}u}},\n')


if __name__ == "__main__":
    main()
