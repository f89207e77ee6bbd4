#!/usr/bin/env python3
"""The C++ examples of README.md, as the tests compile and run them.

    readme_examples.py extract README OUT_DIR
        Writes each ```cpp block of README as OUT_DIR/example_<n>.cpp and the
        ```text block that follows it (before the next code block) as
        OUT_DIR/example_<n>.out, the output the README shows; n counts from
        1 in the README's order. A file is rewritten only when its bytes
        change. Prints the names (example_1;example_2;...) for CMake. Fails
        when an example shows no output.

    readme_examples.py check EXPECTED -- PROGRAM [ARGUMENT...]
        Runs the program in a new empty folder (removed afterwards) and
        passes when it exits with 0 and its standard output is EXPECTED's
        text (line ends compared as LF).
"""
import difflib
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\s*$")


def blocks(text):
    """(language, body) of each fenced block, in order."""
    out, lang, body = [], None, []
    for line in text.splitlines(keepends=True):
        m = FENCE.match(line)
        if lang is None:
            if m:
                lang, body = m.group(1), []
        elif m and not m.group(1):
            out.append((lang, "".join(body)))
            lang = None
        else:
            body.append(line)
    if lang is not None:
        raise SystemExit("README: a code block is not closed")
    return out


def write_if_changed(path, text):
    data = text.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def extract(readme, out_dir):
    with open(readme, encoding="utf-8") as f:
        found = blocks(f.read())
    os.makedirs(out_dir, exist_ok=True)
    names = []
    for i, (lang, body) in enumerate(found):
        if lang != "cpp":
            continue
        name = f"example_{len(names) + 1}"
        following = found[i + 1] if i + 1 < len(found) else None
        if following is None or following[0] != "text":
            raise SystemExit(f"README: {name} shows no output (a ```text block after it)")
        write_if_changed(os.path.join(out_dir, name + ".cpp"), body)
        write_if_changed(os.path.join(out_dir, name + ".out"), following[1])
        names.append(name)
    sys.stdout.write(";".join(names))


def check(expected_path, command):
    with open(expected_path, encoding="utf-8") as f:
        expected = f.read()
    with tempfile.TemporaryDirectory(prefix="vxl-readme-") as work:
        run = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    got = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    sys.stderr.write(run.stderr.decode("utf-8", "replace"))
    if run.returncode != 0:
        print(f"exit status {run.returncode}, output:\n{got}")
        return 1
    if got != expected:
        print("output differs from the README's:")
        sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), got.splitlines(True),
                                                   "README", "program"))
        return 1
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "extract":
        extract(argv[2], argv[3])
        return 0
    if len(argv) >= 5 and argv[1] == "check" and argv[3] == "--":
        return check(argv[2], argv[4:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
