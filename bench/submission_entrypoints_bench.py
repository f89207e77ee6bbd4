#!/usr/bin/env python3
"""Times the submission entry points against the pydantic model of
tools/gen_submission_versions_fixtures.py on the same 10,000-item request of
contract version 3 (manufacturers, models and specifications of all ten
kinds, measurements partly as text, fit sizes on points), run by hand:
validation from JSON text into the canonical request, then serialisation to
versions 3 and 2.

    bench/submission_entrypoints_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target submission_entrypoints_bench there.
"""
import json
import random
import uuid

from benchlib import bench_build, best_median, lines_file, load_tool_model, print_cpp, run_program
ITEMS = 10_000
RUNS = 5
KINDS = ["shaft", "fletching", "point", "nock", "weight", "wrap", "nock_bushing", "point_adapter", "front_collar",
         "nock_collar"]


def number(rnd, lo, hi):
    x = round(rnd.uniform(lo, hi), 3)
    return f"{x}" if rnd.random() < 0.5 else x


def payload(rnd, kind, mdl):
    d = {"mdl_uid": mdl, "component_type": kind}
    if kind == "shaft":
        d.update(spine=rnd.choice([300, 340, 400, 500]), gpi=number(rnd, 3, 20), inner_diameter=number(rnd, 0.1, 0.3))
        return d
    d["weight_gr"] = number(rnd, 1, 350)
    if kind == "point":
        d["fit_size"] = rnd.choice(["8-32", " 5/16 ", "HIT"])
    elif kind in ("weight", "nock_bushing", "point_adapter", "front_collar", "nock_collar") and rnd.random() < 0.5:
        d["fit_size"] = None
    if kind in ("fletching", "weight", "wrap"):
        d["length_in"] = number(rnd, 0.5, 10)
    if kind in ("point", "point_adapter"):
        d["weight_loc_in"] = number(rnd, -3, 1)
    if kind == "wrap":
        d["width"] = rnd.choice([" Wide ", "narrow", ""])
    if kind in ("nock_bushing", "point_adapter", "front_collar", "nock_collar"):
        d["shaft"] = rnd.choice([" X10 ", "ACE", "FMJ 5mm"])
    return d


def request(rnd):
    def uid():
        return str(uuid.UUID(int=rnd.getrandbits(128), version=4))
    items, models = [], {k: [] for k in KINDS}
    for i in range(ITEMS):
        if i % 20 == 0:
            mfr = uid()
            items.append({"entity_type": "manufacturer", "client_entity_uid": mfr, "payload": {"name": f"Maker {i}"}})
        elif i % 20 < 4:
            kind, m = KINDS[i % 10], uid()
            models[kind].append(m)
            items.append({"entity_type": "model", "client_entity_uid": m,
                          "payload": {"component_type": kind, "model": f"Model {i}", "mfr_uid": mfr}})
        else:
            kind = rnd.choice([k for k in KINDS if models[k]])
            items.append({"entity_type": "spec", "client_entity_uid": uid(),
                          "payload": payload(rnd, kind, rnd.choice(models[kind]))})
    return {"submission_contract_version": 3, "notes_from_submitter": "bench", "items": items}


STEPS = ["validate (JSON text)", "serialise to 3", "serialise to 2"]
# The machine's speed drifts by up to twice within a minute here, so C++ and
# pydantic take turns, ROUNDS times, and each round's ratio is of times taken
# side by side.
ROUNDS = 5


def cpp_best(out):
    """The best time of each step from the C++ program's output."""
    best = {}
    for line in out.splitlines():
        for step in STEPS:
            if line.startswith(step + " best "):
                best[step] = float(line.split()[-3])
    return [best[step] for step in STEPS]


def main():
    build = bench_build("submission_entrypoints_bench")
    text = json.dumps(request(random.Random(26)))
    model, why = load_tool_model("gen_submission_versions_fixtures.py")
    cpp_rounds, py_rounds = [], []
    with lines_file([text], ".json") as path:
        for r in range(ROUNDS):
            out = run_program(build, "submission_entrypoints_bench", path, RUNS)
            cpp_rounds.append(cpp_best(out))
            if model is None:
                continue
            canonical = model.validate_submission_create_request(json.loads(text))
            py_rounds.append([
                best_median(lambda: model.validate_submission_create_request(json.loads(text)), RUNS)[0],
                best_median(lambda: model.serialize_submission_create_request(canonical), RUNS)[0],
                best_median(lambda: model.serialize_submission_create_request(canonical, version=2), RUNS)[0],
            ])
            print(f"round {r + 1}: C++ {sum(cpp_rounds[-1]):.4f} s, pydantic {sum(py_rounds[-1]):.4f} s, "
                  f"{sum(py_rounds[-1]) / sum(cpp_rounds[-1]):.2f}x")
    print_cpp("C++ (submission entry points), last round:", out)
    if model is None:
        print(f"pydantic model: {why}, no baseline")
        return
    print(f"pydantic {model.pydantic.VERSION} (model of tools/gen_submission_versions_fixtures.py), "
          f"best of {ROUNDS} rounds of {RUNS} runs, and how many times faster C++ is (best against best):")
    for i, step in enumerate(STEPS):
        c, p = min(x[i] for x in cpp_rounds), min(x[i] for x in py_rounds)
        print(f"  {step}: pydantic {p:.4f}, C++ {c:.4f}, {p / c:.2f}x")
    ratios = sorted(sum(p) / sum(c) for c, p in zip(cpp_rounds, py_rounds))
    print(f"  total: {min(sum(x) for x in py_rounds) / min(sum(x) for x in cpp_rounds):.2f}x best against best; "
          f"per round {ratios[0]:.2f}x to {ratios[-1]:.2f}x, median {ratios[len(ratios) // 2]:.2f}x")


if __name__ == "__main__":
    main()
