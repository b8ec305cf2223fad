#!/usr/bin/env bash
# Usage: check_install.sh <build folder> <examples folder> [CMake option...]
# Installs, moves the installed copy, and builds the example against it with find_package and with
# pkg-config. Takes its compiler from CC.
set -euxo pipefail

build=$1 examples=$2
work=$PWD/install
prefix=$work/moved

rm -rf "$work"
cmake --install "$build" --prefix "$work/installed"
mv "$work/installed" "$prefix"
ls "$prefix"/*/*G711SoundPlay.* "$prefix/share/pellix/proto/NvrMsg.proto"

cmake -S "$examples" -B "$work/example" -G Ninja "-DPellix_DIR=$prefix/lib/cmake/Pellix" "${@:3}"
cmake --build "$work/example"

# pkg-config escapes its output for the shell, which xargs undoes.
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --cflags --libs pellix |
  xargs "$CC" -o "$work/example_by_pkg_config" "$examples"/*.c

rm -rf "$work"
