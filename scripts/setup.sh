#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-dev pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libvterm-dev libregina3-dev regina-rexx tmux socat lrzsz ckermit python3
          ncurses-bin vim less procps dialog mc vttest
          qt6-base-dev xvfb fonts-dejavu-core libarchive-tools openssh-client openssh-server
          dpkg-dev file binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
