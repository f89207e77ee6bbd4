#!/usr/bin/env python3
"""Times the validation layer against pydantic 2 on the same 100,000 small
records (five fields, one a list of nested records), from values and from
JSON text (run by hand).

    bench/validation_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target validation_bench there.
"""
import json
import random
from typing import List

from benchlib import bench_build, best_median, lines_file, load_pydantic, print_best_median, print_cpp, run_program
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


def main():
    build = bench_build("validation_bench")
    data = list(records())
    lines = [json.dumps(d) for d in data]
    with lines_file(lines, ".jsonl") as path:
        out = run_program(build, "validation_bench", path, RUNS)
    print_cpp("C++ (validation layer):", out)
    pydantic, why = load_pydantic()
    if pydantic is None:
        print(f"pydantic: {why}, no baseline")
        return
    from pydantic import BaseModel

    class Part(BaseModel):
        name: str
        qty: int

    class Row(BaseModel):
        id: int
        name: str
        price: float
        active: bool
        parts: List[Part]

    v = best_median(lambda: [Row.model_validate(d) for d in data], RUNS)
    j = best_median(lambda: [Row.model_validate_json(t) for t in lines], RUNS)
    print(f"pydantic {pydantic.VERSION} (pydantic-core):")
    print_best_median("values", v)
    print_best_median("json", j)


if __name__ == "__main__":
    main()
