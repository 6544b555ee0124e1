#!/usr/bin/env bash
# Installs what is missing, builds Ormidex and starts it with the repository's aa.txt.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh app
scripts/build.sh app
# Ormidex reads "aa.txt" from its working directory.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Ormidex on a virtual one (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/app/ormidex "$@"
fi
exec build/app/ormidex "$@"
