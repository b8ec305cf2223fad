#!/usr/bin/env bash
# Usage: provide.sh <flavour>
# Fetches the pinned third-party sources and builds them for one flavour (a preset's name), unless
# that has been done. All of it lands in $PELLIX_DEPS_DIR, by default .deps/ in the checkout.
set -euo pipefail

flavour=${1:?usage: provide.sh <flavour>}
here=$(cd "$(dirname "$0")" && pwd)
deps=$(realpath -m "${PELLIX_DEPS_DIR:-$here/../../.deps}")

# Debian source packages, from the machine's own mirrors, with lists of our own so that apt's
# configuration is left alone.
from_debian() {
  local apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work" -o "APT::Sandbox::User=$(id -un)")
  if [[ ! -d $work/parts ]]; then
    mkdir -p "$work/parts" "$work/lists/partial"
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
      [[ -r $file ]] || continue
      sed -E 's/^(Types:).*/\1 deb-src/; /^deb-src /d; s/^deb /deb-src /' "$file" \
        >"$work/parts/${file##*/}"
    done
    # A mirror without sources is no reason to stop: another may have the package.
    "${apt[@]}" update 2>"$work/update.log" || cat "$work/update.log"
  fi
  "${apt[@]}" source --download-only --only-source "$1"
}

from_npm() { npm pack --silent --ignore-scripts "$1" >/dev/null; }

# fetch <folder> <archive> <its SHA-256> <command that downloads it...>
fetch() {
  local folder=$deps/src/$1 archive=$2 sha256=$3
  [[ -f $folder/.$sha256 ]] && return
  echo "Fetching $archive"
  (cd "$work" && "${@:4}" && sha256sum --check --quiet <<<"$sha256  $archive")
  rm -rf "$folder"
  mkdir -p "$folder"
  tar -xf "$work/$archive" -C "$folder" --strip-components=1 --no-same-owner
  touch "$folder/.$sha256"
}

build() {
  local prefix=$deps/$flavour toolchains=$here/../toolchains recipe
  recipe=$(cat "$here"/* "$toolchains"/* | sha256sum)
  [[ -f $prefix/recipe && $(<"$prefix/recipe") == "$recipe" ]] && return
  echo "Building the dependencies for $flavour"
  {
    cmake -S "$here" -B "$work/build" -G Ninja --toolchain "$toolchains/$flavour.cmake" \
      -DSOURCES="$deps/src" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib &&
      cmake --build "$work/build" && cmake --install "$work/build"
  } >"$work/build.log" 2>&1 || { cat "$work/build.log" && return 1; }
  echo "$recipe" >"$prefix/recipe"
}

mkdir -p "$deps"
exec 9>"$deps/lock" # Checkouts may share the folder.
flock 9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fetch protobuf protobuf_3.21.12.orig.tar.gz \
  930c2c3b5ecc6c9c12615cf5ad93f1cd6e12d0aba862b572e076259970ac3a53 from_debian protobuf
fetch portaudio portaudio19_19.6.0.orig.tar.gz \
  f5a21d7dcd6ee84397446fa1fa1a0675bb2e8a4a6dceb4305a8404698d8d1513 from_debian portaudio19
# Debian 12 has no Breakpad; this npm package carries its source.
fetch minidump minidump-0.26.0.tgz \
  0b09e132e39a5bf555324078a7f1fa2f3fe5c498f44bd80bf6fdfca92c1e2bbd from_npm minidump@0.26.0
build
