#!/usr/bin/env bash
# Installs the Debian packages that Ormidex needs, when missing. Groups, any of them:
#   app    build and run the program (the default)
#   test   also build and run every test and benchmark
#   fuzz   also build the libFuzzer targets
#   web    build the browser page and test it in a real browser
set -euo pipefail

groups=("$@")
if ((${#groups[@]} == 0)); then
  groups=(app)
fi

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    app)
      packages+=(cmake make g++ pkg-config        # build
                 qt6-base-dev qt6-charts-dev      # widgets and charts
                 qt6-svg-dev                      # charts saved as SVG
                 libcli11-dev zlib1g-dev nlohmann-json3-dev  # ormidex-stats: options, gzip, JSON
                 libisal-dev                      # ormidex-stats: fast gzip decoding
                 xvfb xauth                       # a display on headless machines
                 fonts-dejavu-core                # a fixed-pitch font
                 fonts-liberation) ;;             # captions at their designed widths
    test)
      packages+=(libgtest-dev libgmock-dev libbenchmark-dev
                 desktop-file-utils appstream man-db     # validate the installed desktop files
                 dpkg-dev file                            # dpkg-shlibdeps for the Debian package
                 lintian                                  # the Debian package's checker
                 python3                                  # independent CSV and JSON readers
                 clang-format                             # the code's format, checked
                 python3-dev pybind11-dev python3-pybind11 # the Python module ormidex, for /usr/bin/python3
                 python3-numpy python3-pandas python3-setuptools python3-wheel python3-pip
                 python3-pytest python3-biopython python3-dask python3-distributed
                 python3-fsspec python3-venv python3-mypy # ormidex.dask's files, the sdist's venv, the stubs
                 iproute2                                 # the opt-in Dask cluster's network namespaces
                 chromium multiqc) ;;                     # the report in a browser and in MultiQC
    fuzz)
      packages+=(clang libclang-rt-dev) ;;
    web)
      packages+=(emscripten nlohmann-json3-dev  # the core in WebAssembly
                 nodejs node-acorn               # emscripten's optimizer; npm for the tests' puppeteer-core, axe-core
                 chromium                        # the browser the tests drive
                 tabix)                          # bgzip, for the tests' BGZF input
      # Debian's nodejs comes without npm; NodeSource's brings its own and conflicts with Debian's.
      command -v npm >/dev/null || packages+=(npm) ;;
    *)
      echo "setup.sh: unknown group \"$group\" (app, test, fuzz or web)" >&2
      exit 2 ;;
  esac
done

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
  # env carries the setting through sudo, which would otherwise drop it.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
