#!/usr/bin/env python3
"""Writes deb-src entries derived from this machine's own Debian apt entries.

usage: derive-deb-src.py ONE_LINE_LIST DEB822_SOURCES

Reads the system's apt sources (deb822 files in sources.list.d and one-line
sources.list files), keeps the enabled "deb" entries of this Debian release
(its codename and the codename's -updates and -security suites) and writes
them again as "deb-src" entries: the one-line ones to ONE_LINE_LIST, the
deb822 ones to DEB822_SOURCES. Fails when no entry is found.
"""

import glob
import os
import sys

APT_ETC = "/etc/apt"


def codename():
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    raise SystemExit("derive-deb-src: no VERSION_CODENAME in /etc/os-release")


def suites_of_release(name):
    return {name, name + "-updates", name + "-security"}


def deb822_stanzas(text):
    """Yields each stanza as a list of (field, value lines)."""
    stanza = []
    for raw in text.splitlines():
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if stanza:
                yield stanza
            stanza = []
            continue
        if raw[0] in " \t" and stanza:
            stanza[-1][1].append(raw)
            continue
        field, _, value = raw.partition(":")
        stanza.append((field.strip(), [value.strip()]))
    if stanza:
        yield stanza


def derive_deb822(path, release):
    out = []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for stanza in deb822_stanzas(text):
        fields = {name.lower(): lines for name, lines in stanza}
        types = fields.get("types", [""])[0].split()
        if "deb" not in types:
            continue
        if fields.get("enabled", ["yes"])[0].lower() == "no":
            continue
        suites = [s for s in fields.get("suites", [""])[0].split() if s in release]
        if not suites:
            continue
        lines = []
        for name, value in stanza:
            if name.lower() == "types":
                lines.append("Types: deb-src")
            elif name.lower() == "suites":
                lines.append("Suites: " + " ".join(suites))
            else:
                lines.append(f"{name}: {value[0]}".rstrip())
                lines.extend(value[1:])
        out.append("\n".join(lines))
    return out


def derive_one_line(path, release):
    out = []
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            words = line.split()
            if not words or words[0] != "deb":
                continue
            rest = words[1:]
            options = []
            if rest and rest[0].startswith("["):
                while rest:
                    word = rest.pop(0)
                    options.append(word)
                    if word.endswith("]"):
                        break
            if len(rest) < 2 or rest[1] not in release:
                continue
            out.append(" ".join(["deb-src", *options, *rest]))
    return out


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    one_line_out, deb822_out = sys.argv[1:]
    release = suites_of_release(codename())
    one_line, deb822 = [], []
    lists = [os.path.join(APT_ETC, "sources.list")] + sorted(glob.glob(os.path.join(APT_ETC, "sources.list.d", "*.list")))
    for path in lists:
        if os.path.isfile(path):
            one_line += derive_one_line(path, release)
    for path in sorted(glob.glob(os.path.join(APT_ETC, "sources.list.d", "*.sources"))):
        deb822 += derive_deb822(path, release)
    if not one_line and not deb822:
        raise SystemExit("derive-deb-src: no Debian entry found in the apt sources of this machine")
    with open(one_line_out, "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in one_line))
    with open(deb822_out, "w", encoding="utf-8") as f:
        f.write("\n\n".join(deb822) + ("\n" if deb822 else ""))


if __name__ == "__main__":
    main()
