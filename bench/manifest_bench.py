#!/usr/bin/env python3
"""The resources plan of a manifest with 200,000 payload files against reading
the same file with Python's json module.

Run by hand on Linux after building the program (any build will do; the bench
build is a release build):

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXL_BUILD_BENCH=ON
    ninja -C build/bench
    bench/manifest_bench.py --build build/bench [--entries 200000] [--repeat 5]

It writes a manifest as the build writes one (members sorted by name, two
blanks of indentation, ASCII, a final line feed) whose payload holds ENTRIES
files besides the two trees' own, and an installation folder holding both
trees. Then it times, alternately and REPEAT times each, from start to exit:
  - `vxl-install-preflight resources plan` of that folder with that manifest
    (the digest test, the parse and every check of the manifest, the plan of
    both trees); the report must be status "ok";
  - `python3 -c "import json; json.load(open(M))"` on the same file.
It reports the best and median time of each and the ratio of the medians
(plan / json.load; the aim is at most 1).
"""

import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TREES = ("core/database/alembic", "vxl_shared/component_catalog/migrations")


def sha(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def script(revision: str, parent) -> bytes:
    down = "None" if parent is None else repr(parent)
    return (f'"""{revision}"""\nrevision = "{revision}"\ndown_revision = {down}\n'
            "branch_labels = None\ndepends_on = None\n\n\ndef upgrade():\n    pass\n").encode()


def make(folder: str, entries: int):
    dest = os.path.join(folder, "Vexlo")
    payload, trees = {}, {}
    for i, tree in enumerate(TREES):
        files = {"env.py": b"# env %d\n" % i, f"versions/r{i}_base.py": script(f"r{i}", None)}
        for path, data in files.items():
            target = os.path.join(dest, *tree.split("/"), *path.split("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
            payload[f"{tree}/{path}"] = sha(data)
        trees[tree] = {"head": f"r{i}",
                       "files": {p: sha(d) for p, d in files.items()},
                       "known": {p: [sha(d)] for p, d in files.items()}}
    for n in range(entries):
        payload[f"lib/package_{n // 1000:03d}/module_{n:06d}.pyd"] = sha(b"%d" % n)
    doc = {"format": "vxl-installer-migration-resources", "format_version": 2,
           "target_version": "2.1.0", "trees": trees, "payload": payload}
    text = (json.dumps(doc, indent=2, sort_keys=True, ensure_ascii=True) + "\n").encode()
    manifest = os.path.join(folder, "manifest.json")
    with open(manifest, "wb") as f:
        f.write(text)
    return dest, manifest, sha(text), len(text)


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    return elapsed, done


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build folder holding src/vxl-install-preflight")
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--dir", help="where to write the files (default: a new temporary folder)")
    args = parser.parse_args()

    program = os.path.join(args.build, "src", "vxl-install-preflight")
    folder = args.dir or tempfile.mkdtemp(prefix="vxl-manifest-bench-")
    try:
        dest, manifest, digest, size = make(folder, args.entries)
        print(f"manifest: {args.entries} payload files, {size / 1048576:.1f} MiB")
        plan = [program, "resources", "plan", "--destination", dest, "--manifest", manifest,
                "--expected-manifest-sha256", digest]
        baseline = [sys.executable, "-c", "import json, sys; json.load(open(sys.argv[1]))", manifest]
        ours, theirs = [], []
        for _ in range(args.repeat):
            elapsed, done = timed(plan)
            report = json.loads(done.stdout)
            if done.returncode != 0 or report.get("status") != "ok":
                sys.exit(f"plan failed ({done.returncode}): {done.stdout!r} {done.stderr!r}")
            ours.append(elapsed)
            elapsed, done = timed(baseline)
            if done.returncode != 0:
                sys.exit(f"json.load failed: {done.stderr!r}")
            theirs.append(elapsed)
        for name, values in (("resources plan", ours), ("python3 json.load", theirs)):
            print(f"{name:18s} best {min(values):.3f} s  median {statistics.median(values):.3f} s")
        print(f"ratio (median plan / median json.load): {statistics.median(ours) / statistics.median(theirs):.2f}")
    finally:
        if not args.dir:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
