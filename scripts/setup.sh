#!/usr/bin/env bash
# Installs what building, testing and flying need (Debian packages), if missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          liblua5.1-0-dev lua5.1 luarocks python3 python3-matplotlib)
if [[ "${KESTRUM_WINDOWS:-1}" == 1 ]]; then
  packages+=(g++-mingw-w64-x86-64 wine64 clang llvm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if (( ${#missing[@]} )); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
