#!/usr/bin/env python3
"""Times the spec Create forms against the pydantic model of
tools/gen_catalog_contracts_fixtures.py on the same 100,000 JSON texts (all
ten component kinds, measurements as text with thousands commas, the
default catalog validation policy), run by hand.

    bench/catalog_spec_create_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target catalog_spec_create_bench there.
"""
import json
import random

from benchlib import bench_build, best_median, lines_file, load_tool_model, print_best_median, print_cpp, run_program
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


def main():
    build = bench_build("catalog_spec_create_bench")
    rnd = random.Random(23)
    items = [(KINDS[i % 10], json.dumps(payload(rnd, KINDS[i % 10]))) for i in range(COUNT)]
    with lines_file([f"{k}\t{t}" for k, t in items], ".tsv") as path:
        out = run_program(build, "catalog_spec_create_bench", path, RUNS)
    print_cpp("C++ (spec Create forms):", out)
    model, why = load_tool_model("gen_catalog_contracts_fixtures.py")
    if model is None:
        print(f"pydantic model: {why}, no baseline")
        return
    forms = {model.kind_of(create): create for _, create in model.SPECS}
    context = {"validation_policy": model.default_policy()}
    work = [(forms[k], t) for k, t in items]
    j = best_median(lambda: [cls.model_validate_json(t, context=context) for cls, t in work], RUNS)
    print(f"pydantic {model.pydantic.VERSION} (model of tools/gen_catalog_contracts_fixtures.py):")
    print_best_median("json", j)


if __name__ == "__main__":
    main()
