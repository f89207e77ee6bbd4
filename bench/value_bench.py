#!/usr/bin/env python3
"""Times repr of a 1 MiB nested value in C++ against CPython's repr of the
same value (run by hand).

    bench/value_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target value_bench there. The C++ side
first checks that its text is the one CPython printed.
"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile

from benchlib import bench_build, timings
TZ = datetime.timezone(datetime.timedelta(hours=1))


def make_value(n):
    rows = []
    for i in range(n):
        rows.append({
            "id": i,
            "name": f"item-{i}-\u00e9\u200b",
            "weight": i * 0.37,
            "tags": ("a", "b\n", "it's"),
            "flags": [True, None, i % 7 == 0],
            "sub": {"x": i * 1.5e-7, "y": -i, i: b"\x00\xff" + str(i).encode()},
            "when": datetime.datetime(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, tzinfo=TZ),
        })
    return rows


def main():
    build = bench_build("value_bench")
    n = 1
    while len(repr(make_value(n))) < 1 << 20:
        n *= 2
    value = make_value(n)
    text = repr(value)
    times = timings(lambda: repr(value), 30)
    py = statistics.median(times)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "expected.txt")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(f"{n}\n{text}")
        out = subprocess.run([os.path.join(build, "bench", "value_bench"), path, "30"], check=True,
                             capture_output=True, text=True).stdout.split()
        cpp, cpp_best = float(out[1]), float(out[3])
    py_best = min(times)
    print(f"rows {n}, repr {len(text.encode())} bytes")
    print(f"CPython {sys.version.split()[0]} repr: median {py * 1000:.2f} ms, best {py_best * 1000:.2f} ms")
    print(f"C++ repr:              median {cpp * 1000:.2f} ms, best {cpp_best * 1000:.2f} ms")
    print(f"ratio (CPython / C++): median {py / cpp:.1f}, best {py_best / cpp_best:.1f}")


if __name__ == "__main__":
    main()
