#!/usr/bin/env python3
"""Times the canonical JSON digest of a 50 MiB document in C++ against
Python's json.dumps(sort_keys=True, separators=(",", ":"),
ensure_ascii=False) and hashlib of the same document (run by hand).

    bench/canonical_json_hash_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target canonical_json_hash_bench there.
The C++ side first checks that its digest is the one Python computed.
"""
import hashlib
import json
import os
import statistics
import subprocess
import sys

from benchlib import bench_build, timings


def make_document(n):
    rows = []
    for i in range(n):
        rows.append({
            "id": i,
            f"ключ-{i % 97}": {
                "é": i * 0.1,
                "β": 10**30 + i,
                "names": [f"名前{i}", "x\n\"", "\U0001f600"],
                "nested": {"z": -i * 1.5e-7, "a": i, "ü": None, "Ä": True},
            },
            "weight_gr": i / 7,
        })
    return {"rows": rows, "count": n}


def canonical_hash(doc):
    text = json.dumps(doc, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    return hashlib.sha256(text.encode("utf-8")).digest(), len(text.encode("utf-8"))


def main():
    build = bench_build("canonical_json_hash_bench")
    n = 1000
    while canonical_hash(make_document(n))[1] < 50 << 20:
        n = n * 3 // 2
    doc = make_document(n)
    digest, size = canonical_hash(doc)
    times = timings(lambda: canonical_hash(doc), 5)
    py = statistics.median(times)
    out = subprocess.run([os.path.join(build, "bench", "canonical_json_hash_bench"), str(n), digest.hex(), "5"],
                         check=True, capture_output=True, text=True).stdout.split()
    cpp = float(out[0])
    print(f"rows {n}, canonical JSON {size} bytes, digest {digest.hex()}")
    print(f"CPython {sys.version.split()[0]} json.dumps + sha256: median {py * 1000:.1f} ms")
    print(f"C++ canonical_json_hash:            median {cpp * 1000:.1f} ms")
    print(f"ratio (CPython / C++): {py / cpp:.2f} (at least 2 wanted)")


if __name__ == "__main__":
    main()
