#!/usr/bin/env bash
# Sets up the machine and the build when needed, then starts Tarvo with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" >&2
exec "${TARVO_BUILD_DIR:-$top/build}/bin/tarvo" "$@"
