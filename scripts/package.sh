#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Pelorin and makes its Debian package, then prints the package's path.
#   scripts/package.sh               in build-package, without the tests and benchmarks
#   scripts/package.sh BUILD_DIR     in a build folder as it is configured (the suite's own)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --packaging
if [ $# -eq 0 ]; then
    build=build-package
    bash scripts/build.sh "$build" -DPELORIN_BUILD_TESTS=OFF -DPELORIN_BUILD_BENCH=OFF >&2
else
    build=$1
    bash scripts/build.sh "$build" >&2
fi
rm -f "$build"/pelorin_*.deb
if ! (cd "$build" && cpack -G DEB > cpack.log 2>&1); then
    cat "$build/cpack.log" >&2
    exit 1
fi
ls "$(cd "$build" && pwd)"/pelorin_*.deb
