#!/usr/bin/env bash
# Checks that includes point down the layers: scripts/layers.txt orders the
# folders and subfolders, and an include may reach only its own folder or a
# folder of a line above. Common code never reaches a platform folder, an
# operating-system header or a terminal library header. Prints file:line
# for each offending include; fails when any.
#   check_layers.sh [TREE [TABLE]]   (TABLE defaults to TREE/scripts/layers.txt)
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2
table=${2:-scripts/layers.txt}
[ -r "$table" ] || { echo "no layer table: $table"; exit 2; }

platform="linux windows"
violations=0

# report FILE:LINE:TEXT REASON
report() {
  echo "$1  <- $2"
  violations=$((violations + 1))
}

# The top folders the table names; the common ones are all but the platforms.
mapfile -t tops < <(sed 's/#.*//' "$table" | tr -s ' \t' '\n' | sed -n 's|^\([^/*][^/]*\).*|\1|p' | sort -u)
common=()
for f in "${tops[@]}"; do
  case " $platform " in *" $f "*) ;; *) common+=("$f") ;; esac
done

# The source files under the folders given.
sources() {
  local dirs=() f
  for f in "$@"; do [ -d "$f" ] && dirs+=("$f"); done
  [ ${#dirs[@]} -eq 0 ] && return
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' -o -name '*.def' \) | sort
}

# grep_includes PATTERN FOLDERS...: file:line:text of each include matching.
grep_includes() {
  local pattern=$1 files
  shift
  mapfile -t files < <(sources "$@")
  [ ${#files[@]} -eq 0 ] && return
  grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*$pattern" "${files[@]}"
}

# The table against the tree, in one pass over two kinds of rows: "D dir"
# for each folder holding sources, "I file:line:text" for each quoted
# include. A folder's layer is the entry naming it, else the nearest
# "folder/*" entry above it; an include without a folder stays in the
# including file's folder. Each finding is "where<TAB>reason".
while IFS=$'\t' read -r where reason; do
  report "$where" "$reason"
done < <( { sources "${tops[@]}" | sed 's|/[^/]*$||' | sort -u | sed 's/^/D /'
            grep_includes '"' "${tops[@]}" | sed 's/^/I /'; } |
  awk -v table="$table" -v platform="$platform" '
  BEGIN {
    line = 0
    while ((getline row < table) > 0) {
      sub(/#.*/, "", row)
      k = split(row, names, /[ \t]+/)
      used = 0
      for (i = 1; i <= k; i++) {
        if (names[i] == "") continue
        used = 1
        if (names[i] ~ /\/\*$/) { sub(/\/\*$/, "", names[i]); deep[names[i]] = 1 }
        rank[names[i]] = line
        top = names[i]; sub(/\/.*/, "", top); tree[top] = 1
      }
      if (used) line++
    }
    k = split(platform, names, " ")
    for (i = 1; i <= k; i++) isPlatform[names[i]] = 1
  }
  # The table entry holding a folder, or "" when none does.
  function entry(dir,   d) {
    if ((dir in rank) && !(dir in deep)) return dir
    for (d = dir; ; ) {
      if (d in deep) return d
      if (d !~ /\//) return ""
      sub(/\/[^\/]*$/, "", d)
    }
  }
  function topOf(dir) { sub(/\/.*/, "", dir); return dir }
  /^D / {
    dir = substr($0, 3)
    if (entry(dir) == "") print dir "\tthe folder is not in the layer table"
    next
  }
  {
    row = substr($0, 3)
    file = row; sub(/:.*/, "", file)
    target = row; sub(/^[^:]*:[^:]*:[^"]*"/, "", target); sub(/".*/, "", target)
    from = file; sub(/\/[^\/]*$/, "", from)
    to = target ~ /\// ? target : from "/" target
    sub(/\/[^\/]*$/, "", to)
    if (!(topOf(to) in tree)) next          # a header from outside the tree
    a = entry(from); b = entry(to)
    # An unlisted folder with sources is reported once, above.
    if (a == "" || b == "" || a == b) next
    if (isPlatform[topOf(to)] && !isPlatform[topOf(from)])
      print row "\tcommon code includes a platform folder"
    else if (isPlatform[topOf(to)] && topOf(to) != topOf(from))
      print row "\tincludes " b ", another platform than " a
    else if (rank[b] > rank[a])
      print row "\tincludes " b ", a layer above " a
    else if (rank[b] == rank[a])
      print row "\tincludes " b ", a peer of " a
  }')

# check PATTERN REASON: every include of common code matching PATTERN.
check() {
  local pattern=$1 reason=$2 line
  while IFS= read -r line; do
    report "$line" "$reason"
  done < <(grep_includes "$pattern" "${common[@]}")
}

check '<(unistd\.h|fcntl\.h|poll\.h|termios\.h|dlfcn\.h|glob\.h|mntent\.h|windows\.h|sys/|linux/)' \
  "common code includes an operating-system header"
check '<(curses\.h|ncurses|term\.h|gpm\.h|X11/)' \
  "common code includes a terminal library header"

if [ "$violations" -ne 0 ]; then
  echo "$violations include(s) against the layering"
  exit 1
fi
echo "layering: no violations"
