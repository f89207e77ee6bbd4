#!/usr/bin/env python3
"""Times the update-check answer contract against pydantic 2 on the same
100,000 answers from JSON text, each with a release of two or three
artifacts and descriptive metadata at every level (run by hand).

    bench/service_contracts_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target service_contracts_bench there.
The pydantic baseline is the model of tools/gen_service_contracts_fixtures.py.
"""
import json
import random

from benchlib import bench_build, best_median, lines_file, load_tool_model, print_best_median, print_cpp, run_program
COUNT = 100_000
RUNS = 5
PLATFORMS = ["windows_x64", "macos_arm64", "macos_x64", "linux_x64"]


def answers():
    rnd = random.Random(27)
    for i in range(COUNT):
        meta = {"display_name": f"Release {i}", "description": "Bug fixes and improvements"}
        arts = [{"platform": PLATFORMS[k], "download_url": f"https://downloads.example.com/vxl/{i}/{PLATFORMS[k]}.zip",
                 "sha256": "%064x" % rnd.getrandbits(256), "size_bytes": rnd.randrange(10**9),
                 "signature_url": f"https://downloads.example.com/vxl/{i}/{PLATFORMS[k]}.sig", "metadata": meta}
                for k in range(rnd.randrange(2, 4))]
        latest = {"version": f"2.{i % 50}.{i % 7}", "channel": "stable", "released_at": "2026-03-04T05:06:07Z",
                  "release_notes_url": f"https://vexlo.example.com/notes/{i}", "minimum_supported_version": "2.0.0",
                  "artifacts": arts, "metadata": meta}
        yield {"status": "update_available", "update_available": True, "required": False, "current_version": "2.1.0",
               "latest": latest, "selected_artifact": arts[0], "message": None, "metadata": meta}


def main():
    build = bench_build("service_contracts_bench")
    lines = [json.dumps(d) for d in answers()]
    with lines_file(lines, ".jsonl") as path:
        out = run_program(build, "service_contracts_bench", path, RUNS)
    print_cpp("C++ (service contracts):", out)
    model, why = load_tool_model("gen_service_contracts_fixtures.py")
    if model is None:
        print(f"pydantic baseline unavailable: {why}")
        return
    j = best_median(lambda: [model.UpdateCheckResponse.model_validate_json(t) for t in lines], RUNS)
    print(f"pydantic {model.pydantic.VERSION} (pydantic-core):")
    print_best_median("json", j)


if __name__ == "__main__":
    main()
