#!/usr/bin/env python3
"""Compares two 32-bit float WAV files sample by sample: compare-wav.py A B TOLERANCE.
Exits 0 when both have the same format and length and no sample differs by more than TOLERANCE;
prints how many samples differ and the largest difference either way."""
import struct
import sys


def read_float_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"compare-wav: {path} is not a WAV file")
    fmt, samples, at = None, None, 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif chunk == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[5] != 32:
        sys.exit(f"compare-wav: {path} is not 32-bit float")
    return fmt[1:3], struct.unpack(f"<{len(samples) // 4}f", samples)


def main():
    first_path, second_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    first_format, first = read_float_wav(first_path)
    second_format, second = read_float_wav(second_path)
    if first_format != second_format or len(first) != len(second):
        sys.exit(f"compare-wav: {first_format} x {len(first)} against {second_format} x {len(second)}")
    differences = [abs(a - b) for a, b in zip(first, second) if a != b]
    largest = max(differences, default=0.0)
    print(f"{len(differences)} of {len(first)} samples differ, by at most {largest:.3g}")
    sys.exit(0 if largest <= tolerance else 1)


main()
