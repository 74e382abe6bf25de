#!/usr/bin/env bash
# Sets up the machine and the build when needed, then runs the whole test suite.
# gfortran is installed for the record-output comparison tests, libxml2-utils and xhtml-relaxng
# for the checks of the written XML and XHTML files, tidy for the HTML manual, Ghostscript to render the PostScript files,
# povray (with povray-includes, which holds its "colors.inc") to render the POV-Ray scene,
# libocct-data-exchange-dev for the CAD kernel's IGES reader that loads the IGES export,
# clang and libclang-rt-dev (libFuzzer and the sanitizers) for the fuzz targets in build-fuzz/, whose
# short pass is part of the tests (TARVO_FUZZ_BUILD=0 leaves that build out; its cases are skipped).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TARVO_EXTRA_PACKAGES="gfortran libxml2-utils xhtml-relaxng tidy ghostscript povray povray-includes libocct-data-exchange-dev clang libclang-rt-dev ${TARVO_EXTRA_PACKAGES:-}"
"$top/scripts/setup.sh"
if [ "${TARVO_FUZZ_BUILD:-1}" != 0 ]; then "$top/scripts/fuzz.sh" --build; fi
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "${TARVO_BUILD_DIR:-$top/build}" --output-on-failure -j "$jobs"
