#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the shell need, when any is
# missing. Packages come without their recommendations, so what the program needs at run time is
# named here too.
set -euo pipefail

build=(build-essential git cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev)
# GTK draws its symbolic icons (a check item's mark, say) from SVG files; the engine renders
# through Mesa's drivers (in software where there is no graphics card).
run=(librsvg2-common libgl1-mesa-dri)
# The tests: GoogleTest and Benchmark, the formatting check, the Windows build of the core (which
# the layering check also reads for its Windows side), node for the page scripts, X servers with a
# window manager for the end-to-end tests, the desktop entry's validator for the install test, and
# an ext4 file system of its own (mkfs.ext4, mount -o loop) for the whole-file writes' immutable
# folder where the temporary folder's file system has no immutable flag, the ACL tools (getfacl,
# setfacl) for the whole-file writes' ACL'd files, and bindfs over FUSE (fuse3: its mount helper,
# /dev/fuse's users) for a mount that refuses changes of owner.
test=(clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix nodejs
  xvfb xauth dbus-x11 libx11-dev libxtst-dev
  openbox xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  desktop-file-utils e2fsprogs mount acl bindfs fuse3)
packages=("${build[@]}" "${run[@]}" "${test[@]}")

# Further packages a script needs may be named as arguments.
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
