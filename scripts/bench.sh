#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a release, generates a 1 GB log (seed 1) unless one is there, and times loading it
# with pelorin-query against wc -l. Extra arguments go to pelorin-bench-load (e.g. --runs 9);
# PELORIN_BENCH_BUILD names another build folder (default build-release).
#   scripts/bench.sh [pelorin-bench-load options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PELORIN_BENCH_BUILD:-build-release}
log="$build/bench-1g.log"

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"

if [ ! -s "$log" ]; then
    # Written under a temporary name, so that an interrupted run leaves no short log behind.
    "$build/bench/pelorin-generate-log" --size-mb 1024 --seed 1 "$log.part"
    mv "$log.part" "$log"
fi
"$build/bench/pelorin-bench-load" --runs 5 "$@" "$log"
