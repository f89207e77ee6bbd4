#!/usr/bin/env python3
"""Compiles one probe target of a build tree for its test, without writing
anything.

    compile_probe.py BUILD_DIR TARGET offered|absent

"offered" passes when the probe compiles; "absent" when the compiler refuses
it with an error naming the probed name (VXL_FRONT_NAME of the command), so
that a probe that fails for another reason, or is not found, fails its test.

The command is the target's own, as the build tree lists it in
compile_commands.json (so the probe sees exactly the flags, definitions and
include paths of the build), run with -fsyntax-only and without its object
and dependency files. Unlike `cmake --build`, any number of these may run at
once in one tree.
"""
import json
import os
import shlex
import subprocess
import sys


def main():
    build, target, outcome = sys.argv[1], sys.argv[2], sys.argv[3]
    marker = f"CMakeFiles/{target}.dir/"
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if "-o" not in args or marker not in args[args.index("-o") + 1]:
            continue
        command, skip = [], 0
        for arg in args:
            if skip:
                skip -= 1
            elif arg in ("-o", "-MF", "-MT"):
                skip = 1
            elif arg not in ("-MD", "-c"):
                command.append(arg)
        if os.path.basename(command[0]) == "ccache":
            command = command[1:]
        run = subprocess.run(command + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
        sys.stdout.write(run.stdout + run.stderr)
        if outcome == "offered":
            sys.exit(run.returncode)
        name = next((a.split("=", 1)[1] for a in command if a.startswith("-DVXL_FRONT_NAME=")), None)
        named = name is not None and any("error" in line and name in line for line in run.stderr.splitlines())
        if run.returncode != 0 and named:
            sys.exit(0)
        sys.exit(f"compile_probe: {target} was expected to fail on '{name}'")
    sys.exit(f"compile_probe: no compile command of {target} in {build}")


if __name__ == "__main__":
    main()
