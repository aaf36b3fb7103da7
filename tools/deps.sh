#!/usr/bin/env bash
# Installs the Debian 12 packages listed in debian-packages.txt, and only those that are missing.
# Extra package names may be given as arguments. As a normal user it prints the exact install line
# and stops instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
list="$root/debian-packages.txt"
[[ -f $list ]] || { echo "deps: $list is missing" >&2; exit 1; }

# Every word after "need:" on a line that is not a comment.
read -ra packages <<<"$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e 's/^[^:]*://' "$list" | tr '\n' ' ')"
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  # Some nodejs builds carry their own npm and conflict with Debian's npm package.
  if [[ $p == npm ]] && command -v npm >/dev/null; then continue; fi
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
