#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Ormidex need, when missing.
set -euo pipefail

packages=(
  cmake make g++ pkg-config                      # build
  qt6-base-dev qt6-charts-dev                    # widgets and charts
  libgtest-dev libgmock-dev libbenchmark-dev     # tests and benchmarks
  clang libclang-rt-14-dev                       # the fuzzers
  xvfb xauth fonts-dejavu-core                   # a display and a fixed-pitch font on headless machines
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi
