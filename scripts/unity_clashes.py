#!/usr/bin/env python3
"""Lists the test files that must be compiled alone rather than in a unit
with the other test files of their program (tests/CMakeLists.txt).

A unit compiles several test files as one, so a name that two files of one
program each define for themselves (a helper in an unnamed namespace, a
constant, a type) is defined twice there. For each such name the first file
that defines it stays in the units and the others are listed; so is a file that
defines a name a header of tests/ defines, which another file of its unit
may include. A file that defines a macro is listed too: it would reach the
files after it.

usage: unity_clashes.py TESTS_DIR    prints paths relative to TESTS_DIR
"""
import collections
import os
import re
import sys


def without_comments_and_literals(source):
    source = re.sub(r'//[^\n]*', '', source)
    source = re.sub(r'/\*.*?\*/', '', source, flags=re.S)
    source = re.sub(r'"(\\.|[^"\\\n])*"', '""', source)
    return re.sub(r"'(\\.|[^'\\\n])*'", "''", source)


def namespace_scope_statements(source):
    """The declarations written at namespace scope: the text before each ';'
    or '{' met outside any function, class or initializer."""
    statements = []
    stack = []
    current = []
    for line in source.split('\n'):
        if line.startswith('#'):
            continue
        for ch in line + ' ':
            at_namespace_scope = all(kind == 'namespace' for kind in stack)
            if ch == '{':
                text = ''.join(current)
                if re.search(r'\bnamespace\s*\w*\s*$', text):
                    stack.append('namespace')
                else:
                    if at_namespace_scope:
                        statements.append(text)
                    stack.append('block')
                current = []
            elif ch == '}':
                if stack:
                    stack.pop()
                current = []
            elif ch == ';':
                if at_namespace_scope:
                    statements.append(''.join(current))
                current = []
            elif at_namespace_scope:
                current.append(ch)
    return statements


def defined_names(statement):
    text = ' '.join(statement.split())
    if not text or re.match(r'(TEST\w*|INSTANTIATE_\w+|using namespace|extern "|static_assert)\b', text):
        return []
    match = re.match(r'(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)', text)
    if match:
        return [match.group(1)]
    match = re.match(r'using\s+(\w+)\s*=', text) or re.match(r'typedef\b.*?(\w+)\s*(\[.*\])?$', text)
    if match:
        return [match.group(1)]
    if text.startswith('using '):
        return []
    head = text.split('=')[0]
    match = re.search(r'(\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*(const\s*)?(noexcept\s*)?(->.*)?$', head)
    if match and not match.group(1).isupper():
        return [match.group(1)]
    match = re.match(r'(?:static\s+|constexpr\s+|const\s+|inline\s+)*[\w:<>,\s*&]+?\b(\w+)\s*(\[[^\]]*\]\s*)*(=|$)', text)
    return [match.group(1)] if match else []


def file_local_names(path):
    with open(path, encoding='utf-8', errors='replace') as file:
        source = without_comments_and_literals(file.read())
    names = set()
    for statement in namespace_scope_statements(source):
        names.update(defined_names(statement))
    return names, re.search(r'^#define\b', source, re.M) is not None


def main():
    root = sys.argv[1]
    programs = collections.defaultdict(list)
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith('_test.cpp'):
                programs[folder].append(os.path.join(folder, name))
    header_names = set()
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith('.h'):
                header_names.update(file_local_names(os.path.join(folder, name))[0])
    alone = set()
    for folder in sorted(programs):
        first_definer = dict.fromkeys(header_names, None)
        for path in sorted(programs[folder]):
            names, defines_macros = file_local_names(path)
            if defines_macros:
                alone.add(path)
            for name in names:
                if name in first_definer:
                    alone.add(path)
                else:
                    first_definer[name] = path
    for path in sorted(alone):
        print(os.path.relpath(path, root))


if __name__ == '__main__':
    main()
