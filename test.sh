#!/usr/bin/env bash
# Sets up the machine and the build when needed, then runs the whole test suite.
# gfortran is installed for the record-output comparison tests.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TARVO_EXTRA_PACKAGES="gfortran ${TARVO_EXTRA_PACKAGES:-}"
"$top/scripts/setup.sh"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "${TARVO_BUILD_DIR:-$top/build}" --output-on-failure -j "$jobs"
