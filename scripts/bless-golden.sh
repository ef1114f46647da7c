#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rewrites the expected output of every golden case of pelorin-query from the current build.
# Read the diff before committing it: a blessed file is a claim that the output is right.
#   scripts/bless-golden.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
for case in tests/cli/cases/*.args; do
    bash tests/cli/golden.sh "$PWD/$build/cli/pelorin-query" "$(basename "$case" .args)" --bless
done
git diff --stat -- tests/cli/expected || true
