#!/usr/bin/env python3
"""Checks that every class is defined whole in one place: no source of the
platform folders (linux/, windows/) defines a member of a class declared
outside them. A class whose behaviour differs per system calls a service
that host/ declares and the platform folders define. Both platform folders
are read as text, so the Linux build checks the Windows sources too.

    python3 scripts/check_class_homes.py [--allow CLASS]... [ROOT]

--allow CLASS lets the members of one class stay in the platform folders
for now. Prints file:line and the member for each one found; fails when
any."""

import os
import re
import sys

PLATFORM_FOLDERS = ("linux", "windows")

# The classes of a file: "class X" or "struct X" opening a body, not a
# forward declaration and not the definition of a nested record
# ("struct Outer::T_Inner").
DECLARATION = re.compile(r"^\s*(?:class|struct)\s+(\w+)\b(?!::)[^;]*$")
# A definition at file scope: a line that does not begin with white space,
# a preprocessor line or a comment, naming Class::member (or Class::~Class)
# followed by its parameters or, for a static datum, its initialiser.
DEFINITION = re.compile(r"^(?![\s#/]|return\b|using\b|typedef\b)"
                        r"(?:[^(=;{]*?[\s*&])?(\w+)(?:::\w+)*::(~?\w+|operator\W+)\s*[(=\[{;]")


def sources(root, exts):
    for folder in PLATFORM_FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith(exts):
                    yield os.path.join(directory, name)


def read_lines(path):
    with open(path, encoding="latin-1") as text:
        return text.read().splitlines()


def platform_classes(root):
    names = set()
    for path in sources(root, (".h", ".cpp")):
        for line in read_lines(path):
            match = DECLARATION.match(line)
            if match:
                names.add(match.group(1))
    return names


def main():
    args = sys.argv[1:]
    allowed = set()
    while len(args) >= 2 and args[0] == "--allow":
        allowed.add(args[1])
        args = args[2:]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..")
    own = platform_classes(root) | allowed
    found = 0
    for path in sources(root, (".cpp",)):
        for number, line in enumerate(read_lines(path), 1):
            match = DEFINITION.match(line)
            if match and match.group(1) not in own and match.group(1) != "std":
                print("%s:%d: %s::%s  <- a member of a class declared outside the platform folders"
                      % (os.path.relpath(path, root), number, match.group(1), match.group(2)))
                found += 1
    if found:
        print("%d member definition(s) in the platform folders" % found)
        return 1
    print("class homes: the platform folders define only their own classes%s"
          % ("" if not allowed else " (allowed for now: %s)" % ", ".join(sorted(allowed))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
