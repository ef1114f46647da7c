#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, builds and runs every test; then the same tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. --quick skips the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${1:-}" != "--quick" ]; then
    bash scripts/build.sh build-asan -DPELORIN_SANITIZE=ON -DPELORIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
