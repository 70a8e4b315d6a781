#!/usr/bin/env bash
# check_imports.sh OBJDUMP PROGRAM.exe... -- checks that each Windows
# program imports only from the system's own libraries: KERNEL32, USER32,
# ADVAPI32 and msvcrt. Anything else (a zlib1.dll, the compiler's runtime
# DLLs) would be missing on a bare Windows, while Wine, which ships its
# own, would hide it. Prints each program's foreign imports; fails when any.
set -uo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
  if ! names=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p'); then
    echo "$program: cannot be read" >&2
    status=1
    continue
  fi
  if [ -z "$names" ]; then
    echo "$program: no import found"
    status=1
  fi
  while IFS= read -r name; do
    [ -z "$name" ] && continue
    case ${name,,} in
      kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll) ;;
      *) echo "$program: imports $name"; status=1 ;;
    esac
  done <<< "$names"
done
[ "$status" -eq 0 ] && echo "imports: $# program(s) import only KERNEL32, USER32, ADVAPI32 and msvcrt"
exit "$status"
