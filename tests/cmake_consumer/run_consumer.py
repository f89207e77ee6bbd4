#!/usr/bin/env python3
"""Configures, builds and runs the consumer project of this folder against a
checkout, in a folder of the build tree:

    run_consumer.py CHECKOUT EXAMPLES_DIR WORK_DIR [CMAKE_ARGUMENT...]

The consumer is configured in WORK_DIR (kept between runs, so a second run
builds only what changed) with the given arguments, built with VXL_JOBS jobs
(default: the number of processors), and each of its programs must print the
output that the README shows for its example. Each step's output is shown
when it fails.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = {"validate_request": "example_1", "list_manufacturers": "example_2"}


def step(name, command):
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode != 0:
        sys.stdout.write(run.stdout.decode("utf-8", "replace")[-20000:])
        print(f"consumer: {name} failed (exit status {run.returncode})")
        sys.exit(1)
    print(f"consumer: {name} passed")


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    checkout, examples, work = argv[1], argv[2], argv[3]
    build = os.path.join(work, "build")
    step("configure", ["cmake", "-S", HERE, "-B", build, "-G", "Ninja", f"-DVXL_CHECKOUT={checkout}",
                       f"-DVXL_EXAMPLES={examples}", *argv[4:]])
    jobs = os.environ.get("VXL_JOBS") or str(os.cpu_count() or 1)
    step("build", ["cmake", "--build", build, "-j", jobs])
    check = os.path.join(checkout, "tools", "readme_examples.py")
    for program, example in PROGRAMS.items():
        step(program, [sys.executable, check, "check", os.path.join(examples, example + ".out"), "--",
                       os.path.join(build, program)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
