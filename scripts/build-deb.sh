#!/usr/bin/env bash
# Builds the Debian package: scripts/build-deb.sh [DIR] (default build-deb) makes
# DIR/vantor_<version>_<arch>.deb; install it as root with `apt install ./DIR/vantor_*.deb`.
# VT_JOBS limits the parallel compiles (default: ninja's); VT_PACKAGE_CONTACT names the
# maintainer ("Name <address>").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-deb}
"$root/scripts/setup-debian.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DVT_TESTS=OFF -DVT_BENCH=OFF ${VT_PACKAGE_CONTACT:+"-DVT_PACKAGE_CONTACT=$VT_PACKAGE_CONTACT"} >/dev/null
ninja -C "$dir" ${VT_JOBS:+-j "$VT_JOBS"}
(cd "$dir" && cpack -G DEB)
ls "$dir"/vantor_*.deb
