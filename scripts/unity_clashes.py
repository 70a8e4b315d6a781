#!/usr/bin/env python3
"""Lists the test files that must be compiled alone rather than in a unit
with the other test files of their program (tests/CMakeLists.txt).

A unit compiles several test files as one, so a name that two files of one
program each define for themselves (a helper in an unnamed namespace, a
constant, a type) is defined twice there. For each such name the first file
that defines it stays in the units and the others are listed. The names of the
headers a file includes count as its own, so that two headers that give one
name to two things never meet in a unit either. A test file that defines a
macro is listed too: it would reach the files after it.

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
    """The declarations written at namespace scope, outside any function,
    class or initializer: (text, what ends it: ';' or the body), the body
    kept for an enum, whose values are names of the enclosing scope."""
    statements = []
    stack = []
    current = []
    enum_body = []
    for line in source.split('\n'):
        if line.startswith('#'):
            continue
        for ch in line + ' ':
            at_namespace_scope = all(kind == 'namespace' for kind in stack)
            if ch == '{':
                text = ''.join(current)
                if re.search(r'\bnamespace\s*\w*\s*$', text):
                    stack.append('namespace')
                elif at_namespace_scope and re.match(r'\s*(typedef\s+)?enum\b', text):
                    statements.append((text, '{'))
                    stack.append('enum')
                    enum_body = []
                else:
                    if at_namespace_scope:
                        statements.append((text, '{'))
                    stack.append('block')
                current = []
            elif ch == '}':
                if stack and stack.pop() == 'enum':
                    statements.extend(('enumerator ' + value.split('=')[0], ';')
                                      for value in ''.join(enum_body).split(',') if value.strip())
                current = []
            elif stack and stack[-1] == 'enum' and all(kind == 'namespace' for kind in stack[:-1]):
                enum_body.append(ch)
            elif ch == ';':
                if at_namespace_scope:
                    statements.append((''.join(current), ';'))
                current = []
            elif at_namespace_scope:
                current.append(ch)
    return statements


def defined_names(statement, ender, with_functions):
    """The names a statement defines. Forward declarations define none, and
    functions only where asked: those of headers are declarations that other
    headers may overload."""
    text = ' '.join(statement.split())
    if not text or re.match(r'(TEST\w*|INSTANTIATE_\w+|using namespace|extern "|static_assert|friend)\b', text):
        return []
    match = re.match(r'enumerator (\w+)', text)
    if match:
        return [match.group(1)]
    match = re.match(r'(?:template\s*<.*>\s*)?(?:typedef\s+)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)', text)
    if match:
        return [match.group(1)] if ender == '{' else []
    match = re.match(r'using\s+(\w+)\s*=', text) or re.match(r'typedef\b.*?(\w+)\s*(\[.*\])?$', text)
    if match:
        return [match.group(1)]
    if text.startswith('using ') or text.startswith('template'):
        return []
    head = text.split('=')[0]
    match = re.search(r'(\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*(const\s*)?(noexcept\s*)?(->.*)?$', head)
    if match:
        return [match.group(1)] if with_functions and ender == '{' and not match.group(1).isupper() else []
    match = re.match(r'(?:extern\s+|static\s+|constexpr\s+|const\s+|inline\s+)*[\w:<>,\s*&]+?\b(\w+)\s*(\[[^\]]*\]\s*)*(=|$)', text)
    return [match.group(1)] if match else []


def file_local_names(path):
    with open(path, encoding='utf-8', errors='replace') as file:
        source = without_comments_and_literals(file.read())
    names = set()
    for statement, ender in namespace_scope_statements(source):
        names.update(defined_names(statement, ender, path.endswith('.cpp')))
    return names, re.search(r'^#define\b', source, re.M) is not None


class Definitions:
    """The names each file brings into a unit: its own, and those of the
    headers it includes, each with the file that defines it."""

    def __init__(self, tests_dir):
        self.search = [tests_dir, os.path.dirname(os.path.abspath(tests_dir))]
        self.known = {}

    def header(self, including, name):
        for folder in [os.path.dirname(including)] + self.search:
            path = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(path):
                return path
        return None

    def of(self, path):
        """{name: defining file} for path and what it includes; None in place
        of the map when it defines a macro, which would reach the files
        after it."""
        if path in self.known:
            return self.known[path]
        self.known[path] = {}
        with open(path, encoding='utf-8', errors='replace') as file:
            text = file.read()
        names, defines_macros = file_local_names(path)
        if defines_macros and path.endswith('.cpp'):
            self.known[path] = None
            return None
        brought = {}
        for included in re.findall(r'^#include "([^"]+)"', text, re.M):
            header = self.header(path, included)
            if header is not None:
                brought.update(self.of(header) or {})
        brought.update(dict.fromkeys(names, path))
        self.known[path] = brought
        return brought


def main():
    root = sys.argv[1]
    programs = collections.defaultdict(list)
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith('_test.cpp'):
                programs[folder].append(os.path.join(folder, name))
    definitions = Definitions(root)
    alone = []
    for folder in sorted(programs):
        owners = {}
        for path in programs[folder]:
            brought = definitions.of(path)
            if brought is None or any(owners.get(name, owner) != owner for name, owner in brought.items()):
                alone.append(path)
            else:
                owners.update(brought)
    for path in sorted(alone):
        print(os.path.relpath(path, root))


if __name__ == '__main__':
    main()
