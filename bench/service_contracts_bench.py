#!/usr/bin/env python3
"""Times the update-check answer contract against pydantic 2 on the same
100,000 answers from JSON text, each with a release of two or three
artifacts and descriptive metadata at every level (run by hand).

    bench/service_contracts_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target service_contracts_bench there.
The pydantic baseline is the model of tools/gen_service_contracts_fixtures.py.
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
    subprocess.run(["ninja", "-C", build, "-j", jobs, "service_contracts_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    lines = [json.dumps(d) for d in answers()]
    with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
        f.write("\n".join(lines) + "\n")
        path = f.name
    try:
        out = subprocess.run([os.path.join(build, "bench", "service_contracts_bench"), path, str(RUNS)], check=True,
                             capture_output=True, text=True).stdout
    finally:
        os.unlink(path)
    print("C++ (service contracts):")
    print("  " + out.strip().replace("\n", "\n  "))
    spec = importlib.util.spec_from_file_location("model", os.path.join(ROOT, "tools", "gen_service_contracts_fixtures.py"))
    try:
        model = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(model)
    except SystemExit as e:
        print(f"pydantic baseline unavailable: {e}")
        return
    j = best_median(lambda: [model.UpdateCheckResponse.model_validate_json(t) for t in lines])
    print(f"pydantic {model.pydantic.VERSION} (pydantic-core):")
    print(f"  json best {j[0]:.4f} median {j[1]:.4f}")


if __name__ == "__main__":
    main()
