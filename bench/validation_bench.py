#!/usr/bin/env python3
"""Times the validation layer against pydantic 2 on the same 100,000 small
records (five fields, one a list of nested records), from values and from
JSON text (run by hand).

    bench/validation_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target validation_bench there.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time
from typing import List

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNT = 100_000
RUNS = 5


def records():
    rnd = random.Random(14)
    for i in range(COUNT):
        yield {
            "id": i,
            "name": f"record-{i}-{rnd.randrange(10**6)}",
            "price": round(rnd.uniform(0, 1000), 2),
            "active": rnd.random() < 0.5,
            "parts": [{"name": f"p{j}", "qty": rnd.randrange(100)} for j in range(rnd.randrange(1, 4))],
        }


def best_median(f):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    times.sort()
    return times[0], times[len(times) // 2]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    if not os.path.isdir(build):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DVXL_BUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    jobs = os.environ.get("VXL_JOBS", "6")
    subprocess.run(["ninja", "-C", build, "-j", jobs, "validation_bench"], check=True, stdout=subprocess.DEVNULL)
    data = list(records())
    lines = [json.dumps(d) for d in data]
    with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
        f.write("\n".join(lines) + "\n")
        path = f.name
    try:
        out = subprocess.run([os.path.join(build, "bench", "validation_bench"), path, str(RUNS)], check=True,
                             capture_output=True, text=True).stdout
    finally:
        os.unlink(path)
    print("C++ (validation layer):")
    print("  " + out.strip().replace("\n", "\n  "))
    try:
        import pydantic
        from pydantic import BaseModel
    except ImportError:
        print("pydantic: not installed, no baseline")
        return

    class Part(BaseModel):
        name: str
        qty: int

    class Row(BaseModel):
        id: int
        name: str
        price: float
        active: bool
        parts: List[Part]

    v = best_median(lambda: [Row.model_validate(d) for d in data])
    j = best_median(lambda: [Row.model_validate_json(t) for t in lines])
    print(f"pydantic {pydantic.VERSION} (pydantic-core):")
    print(f"  values best {v[0]:.4f} median {v[1]:.4f}")
    print(f"  json best {j[0]:.4f} median {j[1]:.4f}")


if __name__ == "__main__":
    main()
