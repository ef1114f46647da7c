#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, builds and runs every test; then the same tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the core's fuzz target for a minute; then the core and
# pelorin-query tests under ThreadSanitizer. --quick skips all but the first pass.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${1:-}" = "--quick" ]; then
    exit 0
fi

bash scripts/build.sh build-asan -DPELORIN_SANITIZE=ON -DPELORIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The fuzz target (core libraries only, built with clang) for 60 seconds over a copy of the
# fixtures, so that the inputs it adds never land in the source tree. A crash fails the run;
# its reproducer stays in build-fuzz/findings.
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DPELORIN_FUZZ=ON -DPELORIN_BUILD_TESTS=OFF \
    -DPELORIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
seed=0
while IFS= read -r -d '' file; do
    seed=$((seed + 1))
    cp "$file" "$corpus/seed-$seed-$(basename "$file")"
done < <(find tests/data samples -type f ! -name '*.md' -print0)
mkdir -p build-fuzz/findings
build-fuzz/fuzz/pelorin-fuzz-load -max_total_time=60 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ "$corpus" 2> build-fuzz/fuzz.log ||
    { tail -n 60 build-fuzz/fuzz.log; echo "the fuzz target failed: see build-fuzz/findings" >&2; exit 1; }
grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/fuzz.log || true

# ThreadSanitizer over the core and pelorin-query tests; the window's tests stay out, as Qt's
# own code is not instrumented, and so does the 4 GiB load, whose shadow memory TSan cannot hold
# (its threads are those of every other load test).
bash scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DPELORIN_WERROR=ON -DPELORIN_SANITIZE=thread -DPELORIN_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-tsan -j "$jobs" --target pelorin-query pelorin_text_tests pelorin_logstore_tests \
    pelorin_filtering_tests pelorin_statistics_tests pelorin_export_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" -E '^ui\.|LoadLimits\.FileOver4GiB'
