#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Pelorin and starts it on FILE, or on the bundled sample log when no file is named.
#   scripts/run.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=$(realpath "${1:-$root/samples/sample.log}")
bash "$root/scripts/build.sh" build >&2
exec "$root/build/pelorin" "$file"
