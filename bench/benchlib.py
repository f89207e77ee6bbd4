"""What the hand-run benchmark scripts share: building one bench program,
running it, timing a Python baseline, loading pydantic or a pydantic model
from a fixture generator under tools/ (with the generators' own refusal of a
wrong Python or pydantic), and printing the timings.

Imported by the bench/*_bench.py scripts (they run from any folder).
"""
import contextlib
import importlib.util
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_target(target, build=None):
    """Configures a release build with the benchmarks (once) and builds TARGET in
    it; returns the build folder (default build/bench)."""
    build = build or os.path.join(ROOT, "build", "bench")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DVXL_BUILD_BENCH=ON", "-DVXL_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    jobs = os.environ.get("VXL_JOBS", "6")
    subprocess.run(["ninja", "-C", build, "-j", jobs, target], check=True, stdout=subprocess.DEVNULL)
    return build


def bench_build(target):
    """Builds TARGET in the build folder that the command line's first
    argument names (default build/bench); returns that folder."""
    return build_target(target, sys.argv[1] if len(sys.argv) > 1 else None)


def run_program(build, target, *args):
    """Runs the bench program TARGET of BUILD with ARGS; returns its standard output."""
    return subprocess.run([os.path.join(build, "bench", target), *map(str, args)], check=True,
                          capture_output=True, text=True).stdout


def timings(f, runs):
    """Calls F RUNS times; returns the wall times in seconds, in call order."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return times


def best_median(f, runs):
    """Calls F RUNS times; returns the best and the median wall time in seconds."""
    times = sorted(timings(f, runs))
    return times[0], times[len(times) // 2]


def print_best_median(label, times):
    """Prints a (best, median) pair of seconds as one indented line."""
    print(f"  {label} best {times[0]:.4f} median {times[1]:.4f}")


@contextlib.contextmanager
def lines_file(lines, suffix):
    """A temporary UTF-8 file holding LINES, one a line; yields its path and
    removes it afterwards."""
    with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False, encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
        path = f.name
    try:
        yield path
    finally:
        os.unlink(path)


def load_pydantic():
    """Returns (pydantic, None), or (None, why) where this Python or its
    pydantic is not the one the fixture generators require."""
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    try:
        import json_fixtures
        return json_fixtures.require_pydantic(), None
    except SystemExit as e:
        return None, str(e)
    finally:
        sys.path.pop(0)


def load_tool_model(script):
    """Imports tools/SCRIPT as a module (the pydantic models of a fixture
    generator); returns (module, None), or (None, why) where the generator
    refuses this Python or its pydantic."""
    spec = importlib.util.spec_from_file_location(os.path.splitext(script)[0], os.path.join(ROOT, "tools", script))
    try:
        model = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(model)
    except SystemExit as e:
        return None, str(e)
    return model, None


def print_cpp(title, out):
    """Prints the C++ program's output indented under TITLE."""
    print(title)
    print("  " + out.strip().replace("\n", "\n  "))
