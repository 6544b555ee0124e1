#!/usr/bin/env bash
# Writes the golden outputs of tests/cli/golden anew from the program in build/: only on purpose,
# after a change of the output that was meant, and read the diff before committing it.
#   tests/cli/regenerate_golden.sh [ORMIDEX_STATS]
set -euo pipefail
cd "$(dirname "$0")/../.."
stats=${1:-build/cli/ormidex-stats}
rm -f tests/cli/golden/*.expected.mqc.*
ORMIDEX_REGENERATE_GOLDEN=1 python3 tests/cli/check_stats.py "$stats" aa.txt tests/cli/data Golden
git status --short tests/cli/golden
