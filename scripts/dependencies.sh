#!/usr/bin/env bash
# The one list of Debian packages that building, running and testing need.
# Installs only what dpkg says is missing, so a ready machine needs no network.
#   bash scripts/dependencies.sh            everything the tests need
#   bash scripts/dependencies.sh program    what building the program needs
set -euo pipefail
# Another package manager at work (an unattended upgrade) holds apt's locks:
# wait for it rather than fail at once.
apt_wait=(-o DPkg::Lock::Timeout=1800)
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get "${apt_wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive apt-get "${apt_wait[@]}" install -y -qq "${missing[@]}"
  fi
}

program_packages=(g++ cmake ninja-build ccache zlib1g-dev libncurses-dev libgpm-dev)
case ${1:-all} in
  program) install_missing "${program_packages[@]}"; exit 0 ;;
  all) ;;
  *) echo "usage: bash scripts/dependencies.sh [program]" >&2; exit 2 ;;
esac

packages=(
  "${program_packages[@]}" make libgtest-dev python3
  # test tools: real partition tables and filesystems judged by their own tools
  fdisk gdisk dosfstools mtools e2fsprogs ntfs-3g python3-pexpect
  # the full-screen tests: a real terminal, and the xterm entries that ask
  # for mouse drag reports (xterm-1002)
  tmux ncurses-term
  # packed test images
  xz-utils
  # the fuzz targets: clang with libFuzzer and the sanitizers' runtime
  clang libclang-rt-dev
  # the fence around the tests' runs of the program and its check:
  # unshare, partx and losetup, strace
  util-linux mount strace
)
# The Linux i386 program (cmake/linux-i386.cmake) and Wine's 32-bit half
# come from the i386 architecture of the package lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get "${apt_wait[@]}" update -qq
fi
# The Linux i386 program: the multilib compilers and the i386 libraries.
# The multilib compilers exclude Debian's i686 cross compilers: never add those.
packages+=(g++-multilib zlib1g-dev:i386 libncurses-dev:i386 libgpm-dev:i386)
# The Windows builds: mingw-w64 with the posix thread model, its static
# zlib, GoogleTest's sources, and Wine (64 and 32 bits) to run the tests.
packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
           googletest wine wine64 wine32:i386)

install_missing "${packages[@]}"
# A kernel that runs no 32-bit programs (some virtual machines) runs the i386
# program and its tests through qemu's user-mode emulator, which registers
# itself with the kernel for them.
if ! /lib/ld-linux.so.2 --help > /dev/null 2>&1 &&
   ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: qemu-user-static"
  DEBIAN_FRONTEND=noninteractive apt-get "${apt_wait[@]}" install -y -qq qemu-user-static
fi
