#!/usr/bin/env python3
"""Times the spec Create forms against the pydantic model of
tools/gen_catalog_contracts_fixtures.py on the same 100,000 JSON texts (all
ten component kinds, measurements as text with thousands commas, the
default catalog validation policy), run by hand.

    bench/catalog_spec_create_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target catalog_spec_create_bench there.
"""
import importlib.util
import json
import os
import random
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNT = 100_000
RUNS = 5
KINDS = ["shaft", "fletching", "point", "nock", "weight", "wrap", "nock_bushing", "point_adapter", "front_collar",
         "nock_collar"]


def number(rnd, lo, hi):
    """A measurement as people type it: text, sometimes with a thousands comma."""
    x = round(rnd.uniform(lo, hi), 3)
    if x >= 1000:
        return f"{x:,.3f}"
    return f"{x}" if rnd.random() < 0.8 else f" {x} "


def payload(rnd, kind):
    d = {"component_type": kind}
    if kind == "shaft":
        d.update(spine=rnd.choice([300, 340, 400, 500]), gpi=number(rnd, 3, 20), inner_diameter=number(rnd, 0.1, 0.3),
                 outer_diameter=number(rnd, 0.2, 0.4))
        return d
    d["weight_gr"] = number(rnd, 1, 350) if rnd.random() < 0.9 else "1,0" + str(rnd.randrange(10))
    if kind in ("point", "weight", "nock_bushing", "point_adapter", "front_collar", "nock_collar"):
        d["fit_size"] = rnd.choice(["8-32", " 5/16 ", "HIT", "G"])
    if kind in ("fletching", "weight", "wrap"):
        d["length_in"] = number(rnd, 0.5, 10)
    if kind in ("point", "point_adapter"):
        d["weight_loc_in"] = number(rnd, -3, 1)
    if kind not in ("fletching", "weight", "wrap", "shaft"):
        d["external_length_in"] = number(rnd, 0, 10)
    if kind != "wrap":
        d["center_of_gravity_in"] = number(rnd, -5, 5)
    if kind == "wrap":
        d["width"] = rnd.choice([" Wide ", "narrow", ""])
    if kind in ("nock_bushing", "point_adapter", "front_collar", "nock_collar"):
        d["shaft"] = rnd.choice([" X10 ", "ACE", "FMJ 5mm"])
    return d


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
    subprocess.run(["ninja", "-C", build, "-j", jobs, "catalog_spec_create_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    rnd = random.Random(23)
    items = [(KINDS[i % 10], json.dumps(payload(rnd, KINDS[i % 10]))) for i in range(COUNT)]
    with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False) as f:
        f.write("\n".join(f"{k}\t{t}" for k, t in items) + "\n")
        path = f.name
    try:
        out = subprocess.run([os.path.join(build, "bench", "catalog_spec_create_bench"), path, str(RUNS)],
                             check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(path)
    print("C++ (spec Create forms):")
    print("  " + out.strip().replace("\n", "\n  "))
    spec = importlib.util.spec_from_file_location("model", os.path.join(ROOT, "tools",
                                                                       "gen_catalog_contracts_fixtures.py"))
    try:
        model = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(model)
    except SystemExit as e:
        print(f"pydantic model: {e}, no baseline")
        return
    forms = {model.kind_of(create): create for _, create in model.SPECS}
    context = {"validation_policy": model.default_policy()}
    work = [(forms[k], t) for k, t in items]
    j = best_median(lambda: [cls.model_validate_json(t, context=context) for cls, t in work])
    print(f"pydantic {model.pydantic.VERSION} (model of tools/gen_catalog_contracts_fixtures.py):")
    print(f"  json best {j[0]:.4f} median {j[1]:.4f}")


if __name__ == "__main__":
    main()
