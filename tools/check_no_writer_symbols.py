#!/usr/bin/env python3
"""Fails when the program contains a symbol of the database writing library.

usage: check_no_writer_symbols.py NM PROGRAM WRITER_OBJECTS_LIST CORE_OBJECTS_LIST

The writer's own symbols are the strong global symbols that its object files
define and the core library's object files do not (inline functions and
template instances that both hold are shared code, not the writer's), limited
to this system's namespaces. The program must define none of them.
"""

import subprocess
import sys

STRONG = set("TDBRG")  # code, data, bss, read-only data, small data


def defined_symbols(nm, files, strong_only):
    names = set()
    # nm takes many files at once; keep command lines short enough for any host.
    for start in range(0, len(files), 200):
        out = subprocess.run([nm, "-C", "--defined-only", *files[start:start + 200]],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and len(parts[1]) == 1:
                kind, name = parts[1], parts[2]
            elif len(parts) == 2 and len(parts[0]) == 1:
                kind, name = parts[0], parts[1]
            else:
                continue
            if strong_only and kind not in STRONG:
                continue
            names.add(name)
    return names


def ours(name):
    for prefix in ("", "vtable for ", "typeinfo for ", "typeinfo name for "):
        for space in ("core::", "vxl_shared::"):
            if name.startswith(prefix + space):
                return True
    return False


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    nm, program, writer_list, core_list = sys.argv[1:]
    read = lambda path: [l for l in open(path, encoding="utf-8").read().splitlines() if l]
    writer = {n for n in defined_symbols(nm, read(writer_list), True) if ours(n)}
    writer -= defined_symbols(nm, read(core_list), False)
    if not any("ensure_master_schema" in n for n in writer):
        sys.exit("the writer's symbol list looks wrong: no ensure_master_schema among %d" % len(writer))
    present = sorted(writer & defined_symbols(nm, [program], False))
    if present:
        print("%s contains %d symbols of the writing library:" % (program, len(present)))
        for name in present:
            print("  " + name)
        sys.exit(1)
    print("%s: none of the writing library's %d symbols" % (program, len(writer)))


if __name__ == "__main__":
    main()
