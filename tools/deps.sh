#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, and only those that are
# missing. Extra package names may be given as arguments. As a normal user it prints the exact
# install line and stops instead.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libsqlite3-dev nlohmann-json3-dev
          emscripten clang-14 libclang-rt-14-dev
          chromium nodejs $(command -v npm >/dev/null || echo npm) libstb-dev fonts-dejavu-core "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y "${missing[@]}" </dev/null
