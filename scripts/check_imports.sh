#!/usr/bin/env bash
# check_imports.sh [--allow NAME]... OBJDUMP PROGRAM... -- checks that each
# program needs only the libraries it is meant to need, read from its
# import table by the objdump of its build.
# - A Windows program (PE) imports only from the system's own libraries:
#   KERNEL32, USER32, ADVAPI32 and msvcrt. Anything else (a zlib1.dll, the
#   compiler's runtime DLLs) would be missing on a bare Windows, while Wine,
#   which ships its own, would hide it.
# - A Linux program (ELF) needs only the C and C++ runtimes, zlib, ncursesw
#   with its tinfo and its forms library (which CMake's curses module links
#   and some link modes keep; the same package ships all three), and gpm.
#   libX11 in particular must not be needed: the terminal back end loads
#   it at run time when it is there, and the program runs on consoles that
#   lack it.
# --allow NAME accepts one more ELF library, by the name before ".so" (the
# sanitizer builds add their runtimes). Prints each program's foreign
# imports; fails when any.
set -uo pipefail
extra=()
while [ "${1:-}" = --allow ]; do
  extra+=("$2")
  shift 2
done
objdump=$1
shift
elf_allowed=(libc libm libdl libpthread libstdc++ libgcc_s libz libncursesw libtinfo libformw libgpm "${extra[@]}")
status=0
kinds=
for program in "$@"; do
  if ! dump=$("$objdump" -p "$program"); then
    echo "$program: cannot be read" >&2
    status=1
    continue
  fi
  case $dump in
    *"file format elf"*)
      kind=elf
      names=$(sed -n 's/^[[:space:]]*NEEDED[[:space:]]*//p' <<< "$dump") ;;
    *)
      kind=pe
      names=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<< "$dump") ;;
  esac
  kinds+=" $kind"
  if [ -z "$names" ]; then
    echo "$program: no import found"
    status=1
  fi
  while IFS= read -r name; do
    [ -z "$name" ] && continue
    if [ "$kind" = elf ]; then
      base=${name%%.so*}
      known=no
      for allowed in "${elf_allowed[@]}"; do
        [ "$base" = "$allowed" ] && known=yes
      done
      [ "$known" = no ] && { echo "$program: needs $name"; status=1; }
    else
      case ${name,,} in
        kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll) ;;
        *) echo "$program: imports $name"; status=1 ;;
      esac
    fi
  done <<< "$names"
done
if [ "$status" -eq 0 ]; then
  case $kinds in
    *pe*) echo "imports: $# program(s) import only KERNEL32, USER32, ADVAPI32 and msvcrt" ;;
    *) echo "imports: $# program(s) need only ${elf_allowed[*]}" ;;
  esac
fi
exit "$status"
