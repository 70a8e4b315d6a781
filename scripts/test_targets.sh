#!/usr/bin/env bash
# Prints the test programs of a configured build folder whose label is one
# of those given (a test program's label is the top folder of tests/ it
# comes from: test_imaging_io is labelled imaging), one a line, so that a
# build that runs only those labels builds no other test.
# usage: test_targets.sh BUILD LABEL...
set -euo pipefail
build=$1
shift
for target in $(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(test_[a-z0-9_]*\).*/\1/p'); do
  for label in "$@"; do
    case $target in "test_$label" | "test_${label}_"*) echo "$target" ;; esac
  done
done
