#!/usr/bin/env bash
# Checks that includes point down the layers: common code never reaches a
# platform folder or an operating-system header, and no layer reaches one
# above it. Prints file:line for each offending include; fails when any.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

common="foundation host imaging filesystems program tui explore"
violations=0

# report FILE:LINE:TEXT REASON
report() {
  echo "$1  <- $2"
  violations=$((violations + 1))
}

# check FOLDERS PATTERN REASON: every include matching PATTERN in FOLDERS.
check() {
  local folders=$1 pattern=$2 reason=$3 line dirs=()
  for f in $folders; do [ -d "$f" ] && dirs+=("$f"); done
  [ ${#dirs[@]} -eq 0 ] && return
  while IFS= read -r line; do
    report "$line" "$reason"
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' --include='*.def' \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*$pattern" "${dirs[@]}" | sort)
}

check "$common" '"(linux|windows)/' "common code includes a platform folder"
check "foundation host imaging filesystems tui explore" '"program/' "includes the program layer"
check "foundation host imaging" '"(filesystems|tui|explore)/' "includes a layer above"
check "foundation" '"imaging/' "foundation includes the imaging layer"
check "$common" '<(unistd\.h|fcntl\.h|poll\.h|termios\.h|dlfcn\.h|glob\.h|mntent\.h|windows\.h|sys/|linux/)' \
  "common code includes an operating-system header"
check "$common" '<(curses\.h|ncurses|term\.h|gpm\.h|X11/)' \
  "common code includes a terminal library header"

if [ "$violations" -ne 0 ]; then
  echo "$violations include(s) against the layering"
  exit 1
fi
echo "layering: no violations"
