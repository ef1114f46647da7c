#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, builds and runs every test; then the same tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the core's fuzz target for a minute; then the core and
# pelorin-query tests under ThreadSanitizer; then the Debian package, made, installed, started
# and removed on this machine. Every phase runs, also after one fails; the end reports each
# and the status is 1 when any failed. --quick runs the first phase alone; names of phases
# run those alone (bash scripts/test.sh plain packaged).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# A test that hangs fails after a quarter of an hour instead of holding up every phase after it.
timeout=900
# ccache (when installed) finds the objects of another clone of the same sources too.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh || exit 1

plain() {
    bash scripts/build.sh build && ctest --test-dir build --output-on-failure --timeout "$timeout" -j "$jobs"
}

sanitized() {
    bash scripts/build.sh build-asan -DPELORIN_SANITIZE=ON -DPELORIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        ctest --test-dir build-asan --output-on-failure --timeout "$timeout" -j "$jobs"
}

# The fuzz target (core libraries only, built with clang) for 60 seconds over a copy of the
# fixtures, so that the inputs it adds never land in the source tree. A crash fails the run;
# its reproducer stays in build-fuzz/findings.
fuzzed() {
    CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DPELORIN_FUZZ=ON -DPELORIN_BUILD_TESTS=OFF \
        -DPELORIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo || return 1
    local corpus seed=0 file status=0
    corpus=$(mktemp -d)
    while IFS= read -r -d '' file; do
        seed=$((seed + 1))
        cp "$file" "$corpus/seed-$seed-$(basename "$file")"
    done < <(find tests/data samples -type f ! -name '*.md' -print0)
    mkdir -p build-fuzz/findings
    build-fuzz/fuzz/pelorin-fuzz-load -max_total_time=60 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/findings/ "$corpus" 2> build-fuzz/fuzz.log || status=1
    rm -rf "$corpus"
    if [ "$status" -ne 0 ]; then
        tail -n 60 build-fuzz/fuzz.log
        echo "the fuzz target failed: see build-fuzz/findings" >&2
        return 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/fuzz.log || true
}

# ThreadSanitizer over the core, view and pelorin-query tests; the window's tests stay out, as
# Qt's own code is not instrumented (and with them the package's, which need the window and
# its man pages), and so does the 4 GiB load, whose shadow memory TSan cannot hold (its
# threads are those of every other load test).
threaded() {
    cmake -S . -B build-tsan -G Ninja -DPELORIN_WERROR=ON -DPELORIN_SANITIZE=thread -DPELORIN_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null &&
        cmake --build build-tsan -j "$jobs" --target pelorin-query pelorin_text_tests pelorin_logstore_tests \
            pelorin_filtering_tests pelorin_statistics_tests pelorin_export_tests pelorin_view_tests &&
        TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure --timeout "$timeout" -j "$jobs" \
            -E '^ui\.|^package\.|LoadLimits\.FileOver4GiB'
}

# The Debian package of the plain phase's build (scripts/package.sh), checked as it installs,
# starts on a sample log and goes again (scripts/check-package.sh).
packaged() {
    local deb
    deb=$(bash scripts/package.sh build) && bash scripts/check-package.sh "$deb" tests/data/iis/lnav-logfile_w3c_big.0
}

all=(plain sanitized fuzzed threaded packaged)
if [ "${1:-}" = "--quick" ]; then
    phases=(plain)
elif [ $# -gt 0 ]; then
    phases=("$@")
    for phase in "${phases[@]}"; do
        [[ " ${all[*]} " == *" $phase "* ]] || { echo "test.sh: no phase $phase (${all[*]})" >&2; exit 2; }
    done
else
    phases=("${all[@]}")
fi
report=()
failed=0
for phase in "${phases[@]}"; do
    echo "=== $phase" >&2
    if "$phase"; then
        report+=("passed  $phase")
    else
        report+=("FAILED  $phase")
        failed=1
    fi
done
echo "=== phases" >&2
printf '%s\n' "${report[@]}" >&2
exit "$failed"
