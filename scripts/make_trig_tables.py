#!/usr/bin/env python3
"""Writes the constants and tables of track/rounded_trig.cpp to standard output, each
value as a pair of doubles whose sum is within 2^-106 of it, computed here to 400 digits:

    python3 scripts/make_trig_tables.py > track/rounded_trig_tables.h
    clang-format -i track/rounded_trig_tables.h
"""
from decimal import Decimal, getcontext
import sys

getcontext().prec = 400


def arctan_inverse(n):
    """atan(1/n) by its series."""
    x = Decimal(1) / n
    x2 = x * x
    term, total, k = x, x, 1
    while True:
        term *= -x2
        k += 2
        step = term / k
        if abs(step) < Decimal(10) ** -395:
            return total
        total += step


PI = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)


def sin_cos(x):
    term, s, c, k = x, x, Decimal(1), 1
    cterm = Decimal(1)
    while abs(term) > Decimal(10) ** -395 or abs(cterm) > Decimal(10) ** -395:
        cterm = -cterm * x * x / ((k) * (k + 1))
        term = -term * x * x / ((k + 1) * (k + 2))
        c += cterm
        s += term
        k += 2
    return s, c


def asin(b):
    import math
    y = Decimal(math.asin(float(b)))
    for _ in range(12):
        s, c = sin_cos(y)
        y -= (s - b) / c
    return y


def pair(value):
    hi = float(value)
    lo = float(value - Decimal(hi))
    return "{%s, %s}" % (hi.hex(), lo.hex())


def pieces(value, count):
    out = []
    for _ in range(count):
        part = float(value)
        out.append(part.hex())
        value -= Decimal(part)
    return out


lines = [
    "// Written by scripts/make_trig_tables.py: do not edit. Each pair sums to within 2^-106 of",
    "// its value.",
    "#pragma once",
    "",
    "namespace rounded_trig {",
    "",
    "struct Pair {",
    "  double hi;",
    "  double lo;",
    "};",
    "",
    "inline constexpr Pair kHalfPi = %s;" % pair(PI / 2),
    "inline constexpr Pair kPi = %s;" % pair(PI),
    "// pi/2 as four doubles, largest first: k times each is exact in two doubles.",
    "inline constexpr double kHalfPiPieces[4] = {",
    "    %s," % ", ".join(pieces(PI / 2, 4)[:2]),
    "    %s," % ", ".join(pieces(PI / 2, 4)[2:]),
    "};",
    "",
    "// 2/pi in 32-bit words, the bits after the binary point from the first on.",
    "inline constexpr unsigned kTwoOverPiWords[40] = {",
]
bits = int((2 / PI) * (Decimal(2) ** (32 * 40)))
words = [(bits >> (32 * (39 - i))) & 0xFFFFFFFF for i in range(40)]
for row in range(0, 40, 6):
    lines.append("    " + " ".join("0x%08x," % w for w in words[row:row + 6]))
lines.append("};")
lines.append("")
lines.append("// sin(i/64) and cos(i/64), i = 0 .. 51.")
lines.append("inline constexpr Pair kSinCos[52][2] = {")
for i in range(52):
    s, c = sin_cos(Decimal(i) / 64)
    lines.append("    {%s, %s}," % (pair(s), pair(c)))
lines.append("};")
lines.append("")
lines.append("// asin(j/128) and sqrt(1 - (j/128)^2), j = 0 .. 64.")
lines.append("inline constexpr Pair kAsinRoot[65][2] = {")
for j in range(65):
    b = Decimal(j) / 128
    lines.append("    {%s, %s}," % (pair(asin(b)), pair((1 - b * b).sqrt())))
lines.append("};")
lines.append("")
from math import factorial
lines.append("// The Taylor coefficients of (sin t)/t - 1, cos t - 1 and (asin d)/d - 1 in the square of")
lines.append("// the argument, from the square's first power on.")
sin_terms = [Decimal((-1) ** n) / factorial(2 * n + 1) for n in range(1, 6)]
cos_terms = [Decimal((-1) ** n) / factorial(2 * n) for n in range(1, 6)]
asin_terms = [Decimal(factorial(2 * n)) / (4 ** n * factorial(n) ** 2 * (2 * n + 1)) for n in range(1, 7)]
for name, terms in (("kSinTerms", sin_terms), ("kCosTerms", cos_terms), ("kAsinTerms", asin_terms)):
    lines.append("inline constexpr Pair %s[%d] = {" % (name, len(terms)))
    for term in terms:
        lines.append("    %s," % pair(term))
    lines.append("};")
lines.append("")
lines.append("}  // namespace rounded_trig")
sys.stdout.write("\n".join(lines) + "\n")
