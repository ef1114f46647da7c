#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one golden case of pelorin-query and compares what it printed with the expected file.
#   golden.sh QUERY CASE [--bless]
# A case is tests/cli/cases/CASE.args: the arguments, as shell words, run from tests/data.
# The expected file holds stdout, then stderr and the exit status, each under a marker line.
# With --bless the expected file is written instead of compared.
set -u
query=$1
name=$2
mode=${3:-check}
here=$(cd "$(dirname "$0")" && pwd)
expected="$here/expected/$name.out"
actual=$(mktemp)
trap 'rm -f "$actual" "$actual.err"' EXIT

cd "$here/../data"
eval "set -- $(cat "$here/cases/$name.args")"
"$query" "$@" > "$actual" 2> "$actual.err"
status=$?
{
    echo "--- stderr"
    cat "$actual.err"
    echo "--- exit $status"
} >> "$actual"

if [ "$mode" = "--bless" ]; then
    cp "$actual" "$expected"
    echo "blessed $name"
else
    diff -u --label "expected/$name.out" --label "actual" "$expected" "$actual"
fi
