#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Pelorin and shows a log from the command line: the record count, then the first
# records. Without FILE it opens the bundled sample log.
#   scripts/run.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=$(realpath "${1:-$root/samples/sample.log}")
bash "$root/scripts/build.sh" build >&2
query="$root/build/cli/pelorin-query"
"$query" --count "$file"
"$query" "$file" | head -n 11
