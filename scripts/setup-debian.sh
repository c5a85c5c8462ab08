#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing: the
# man pages (scdoc), the package (dpkg-dev, file: dpkg-shlibdeps), completion, the
# fleet playbook (ansible-core) and the report in a browser (chromium).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev libtomlplusplus-dev nlohmann-json3-dev
          libcli11-dev nasm libmpfr-dev libgmp-dev clang libclang-rt-14-dev procps
          console-setup-linux zlib1g-dev libpng-dev tmux libxbyak-dev
          scdoc dpkg-dev file bash-completion man-db ansible-core chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
