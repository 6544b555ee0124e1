#!/usr/bin/env bash
# Installs the Debian packages that Ormidex needs, when missing, one group per way in. Each group
# is enough on a fresh Debian 12 on its own:
#   app      build and run the window program and ormidex-stats (the default)
#   cli      build ormidex-stats alone, without Qt
#   python   build and install the Python module alone (pip or cmake), without Qt
#   web      build the browser page (emscripten): Debian's archive alone, no npm registry
#   web-test the page's browser tests: Chromium, bgzip, and their npm packages (npm ci in
#            web/tests, the one step that needs the npm registry)
#   package  make the Debian packages (cpack -G DEB)
#   test     build and run every test: app, cli, python, package and the test tools
#   lint     clang-tidy, eslint and flake8 (scripts/lint.sh)
#   fuzz     the libFuzzer targets (clang)
# As root it installs with apt-get; otherwise through sudo where there is one; without either it
# prints the apt-get command to run and exits with status 2.
set -euo pipefail
cd "$(dirname "$0")/.."

groups=("$@")
if ((${#groups[@]} == 0)); then
  groups=(app)
fi

build=(cmake make g++ pkg-config)
engine=(zlib1g-dev libisal-dev                 # gzip and BGZF input, with ISA-L's fast inflate
        liblzma-dev libzstd-dev libbz2-dev     # xz, zstd and bzip2 input
        nlohmann-json3-dev                     # the report's JSON
        libxxhash-dev)                         # XXH3-128 of the identical-sequence search (header only)
cli=(libcli11-dev)                             # ormidex-stats' options
qt=(qt6-base-dev qt6-charts-dev                # widgets and charts
    libqt6opengl6-dev                          # Qt Charts' CMake files need Qt's OpenGL ones
    qt6-svg-dev                                # charts saved as SVG
    xvfb xauth                                 # a display on headless machines
    fonts-dejavu-core                          # a fixed-pitch font, and the menus' font
    fonts-liberation)                          # captions at their designed widths
python=(python3-dev pybind11-dev python3-pybind11   # the module, for /usr/bin/python3
        python3-numpy python3-pandas
        python3-setuptools python3-wheel python3-pip python3-venv)
package=(dpkg-dev file)                        # dpkg-shlibdeps finds the packages' Depends

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    app)
      packages+=("${build[@]}" "${engine[@]}" "${cli[@]}" "${qt[@]}") ;;
    cli)
      packages+=("${build[@]}" "${engine[@]}" "${cli[@]}") ;;
    python)
      packages+=("${build[@]}" "${engine[@]}" "${python[@]}") ;;
    web)
      packages+=(cmake make emscripten nlohmann-json3-dev libxxhash-dev  # the core in WebAssembly
                 nodejs node-acorn) ;;           # emscripten's optimizer
    web-test)
      packages+=(nodejs                          # the test runner
                 chromium                        # the browser the tests drive
                 tabix)                          # bgzip, for the tests' BGZF input
      # Debian's nodejs comes without npm; NodeSource's brings its own and conflicts with Debian's.
      command -v npm >/dev/null || packages+=(npm) ;;
    package)
      packages+=("${package[@]}" lintian) ;;
    test)
      packages+=("${build[@]}" "${engine[@]}" "${cli[@]}" "${qt[@]}" "${python[@]}" "${package[@]}"
                 libgtest-dev libgmock-dev libbenchmark-dev
                 desktop-file-utils appstream man-db      # validate the installed desktop files
                 lintian                                  # the Debian packages' checker
                 python3                                  # independent CSV and JSON readers
                 clang-format                             # the code's format, checked
                 python3-pytest python3-biopython python3-dask python3-distributed
                 python3-scipy                            # the features' sparse .npz, loaded by SciPy
                 zsh                                      # the zsh completion's syntax, checked
                 seqkit zstd xz-utils bzip2               # md5 as seqkit gives it; zstd, xz, bzip2 inputs
                 chromium multiqc                         # the report in a browser and in MultiQC
                 snakemake cwltool python3-yaml           # the pipeline recipes, run
                 locales                                  # the Proteome window's exports in a German locale
                 openbox poppler-utils                    # screenshots under a window manager; PDF pages as images
                 hyperfine) ;;                            # the benchmarks of bench/
    lint)
      packages+=(clang-tidy eslint node-v8-compile-cache flake8) ;;
    fuzz)
      packages+=(clang libclang-rt-dev) ;;
    *)
      echo "setup.sh: unknown group \"$group\" (app, cli, python, web, web-test, package, test, lint or fuzz)" >&2
      exit 2 ;;
  esac
done

missing=()
declare -A seen=()
for package in "${packages[@]}"; do
  [ -n "${seen[$package]:-}" ] && continue
  seen[$package]=1
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

# Runs a command as root: directly, through sudo, or not at all (status 2, saying what to run).
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup.sh: installing needs root. As root, run:" >&2
    printf '  %s\n' "$*" >&2
    exit 2
  fi
}

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    echo "setup.sh: these Debian packages are missing and installing needs root. As root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 2
  fi
  echo "Installing: ${missing[*]}"
  # env carries the setting through sudo, which would otherwise drop it. Recommended packages are
  # left out: MultiQC's alone would bring TeX Live and a Java runtime.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

for group in "${groups[@]}"; do
  case "$group" in
    web-test)
      # The browser tests' npm packages (puppeteer-core, axe-core), at the versions of their lock
      # file: installed once here, not at every test run. This is the one step that needs the npm
      # registry; behind a proxy with a certificate of its own, npm takes it from
      # NODE_EXTRA_CA_CERTS or npm's cafile setting.
      (cd web/tests && npm ci --no-audit --no-fund) ;;
    test)
      # The Proteome window's exports are tested under LANG=de_DE.UTF-8, which needs the locale.
      if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
        as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
      fi ;;
  esac
done
