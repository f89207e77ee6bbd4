#!/usr/bin/env python3
"""Times the C++ Python-source reader against CPython's ast.parse on the same
10,000-line script (run by hand).

    bench/pysource_bench.py [BUILD_DIR]

BUILD_DIR is a build configured with -DVXL_BUILD_BENCH=ON (default
build/bench); the script builds the target pysource_bench there.
"""
import ast
import os
import statistics
import subprocess
import sys
import tempfile

from benchlib import bench_build, timings

BLOCK = '''
# Section {i}: a revision-like module body with the constructs scripts use.
REVISION_{i}: str = "{i:012x}"
DOWN_{i} = "{j:012x}" if {i} else None
SQL_{i} = {{
    "ComponentInventory": ["CREATE TABLE t{i} (id INTEGER PRIMARY KEY, name TEXT NOT NULL)",
                           'CREATE INDEX ix_t{i}_name ON t{i} (name)'],
    "ArrowInventory": ("CREATE TABLE a{i} (id INTEGER)", b"raw bytes {i}", 0x{i:x}, 1.5e{k}, -3j),
}}


@decorator(option={i}, flag=True)
def upgrade_{i}(op, *args, context=None, **kwargs) -> None:
    """Apply section {i}."""
    for name, statements in SQL_{i}.items():
        if name not in kwargs and not context:
            continue
        elif isinstance(statements, (list, tuple)):
            op.execute(*[s for s in statements if isinstance(s, str) and len(s) > {k}])
        else:
            raise ValueError(f"bad statements for {{name!r}}: {{statements:>{k}}}")
    total = sum(x ** 2 for x in range({i}) if x % 3 == 0)
    with open(f"log_{i}.txt", "a") as handle, context as (c, d):
        handle.write(f"{{total=}} {{c}} {{d}}\\n")
    while (value := kwargs.get("value")) is not None:
        kwargs["value"] = value - 1 if value > 0 else None
    match kwargs.get("mode"):
        case {{"kind": "table", "name": str(table)}} if table:
            return table
        case [first, *rest] | (first, *rest):
            return first, rest
        case Point(x=0, y=_) | None:
            pass
        case _:
            lambda_{i} = lambda a, b=2, *c, d, **e: (a, b, c, d, e)
    try:
        result = {{k: v for k, v in zip("abc", [1, 2, 3])}}
    except (KeyError, IndexError) as error:
        result = None
    finally:
        del result


class Model_{i}(Base, metaclass=Meta):
    id: int = Column(Integer, primary_key=True)
    names = [n.strip().lower() for n in "a, b, c".split(",")]

    async def fetch(self, session, *, limit: int = {k}):
        async with session.begin():
            async for row in session.stream(select(self).limit(limit)):
                yield row[0], row[1:]
'''


def make_script(path):
    lines = []
    i = 0
    while len(lines) < 10000:
        lines.extend(BLOCK.format(i=i + 1, j=i, k=i % 9 + 1).split("\n"))
        i += 1
    lines = lines[:10000]
    # Cut at the end of a top-level statement so that the file stays valid.
    while lines and (lines[-1].startswith(" ") or lines[-1].strip() == "" or lines[-1].startswith("@")):
        lines.pop()
    text = "\n".join(lines) + "\n"
    while True:
        try:
            ast.parse(text)
            break
        except SyntaxError:
            lines.pop()
            text = "\n".join(lines) + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return len(lines)


def main():
    build = bench_build("pysource_bench")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bench_script.py")
        n = make_script(path)
        data = open(path, "rb").read()
        times = timings(lambda: ast.parse(data), 15)
        py = statistics.median(times)
        out = subprocess.run([os.path.join(build, "bench", "pysource_bench"), path, "50"], check=True,
                             capture_output=True, text=True).stdout.split()
        cpp = float(out[1])
    print(f"lines {n}, bytes {len(data)}")
    print(f"CPython {sys.version.split()[0]} ast.parse: median {py * 1000:.2f} ms")
    print(f"C++ reader:                 median {cpp * 1000:.2f} ms")
    print(f"ratio (ast.parse / C++): {py / cpp:.1f}")


main()
