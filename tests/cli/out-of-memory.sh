#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory running out in the filter after a good load: pelorin-query must print its message
# and exit 1, not abort. A log of one 64 MiB line loads in about 64 MiB more than nothing;
# a keyword with "|" then needs a record text as long as the line. The address-space limit
# is set just above what the load needs, found by trying, so that only the walk runs short.
#   out-of-memory.sh QUERY
set -u
query=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
log="$dir/wide.log"
{
    printf '#Fields: cs-uri-stem cs(Referer)\n/'
    head -c $((64 << 20)) /dev/zero | tr '\0' a
    printf ' -\n'
} > "$log"

limit=
for mib in $(seq 40 8 400); do
    if prlimit --as=$((mib << 20)) "$query" --count "$log" > /dev/null 2>&1; then
        limit=$((mib + 16))
        break
    fi
done
if [ -z "$limit" ]; then
    echo "the log never loaded under a limit"
    exit 1
fi

prlimit --as=$((limit << 20)) "$query" --count --keyword '|' "$log" > "$dir/out" 2> "$dir/err"
status=$?
expected='pelorin-query: 内存不足，无法完成这项操作。'
if [ "$status" -ne 1 ] || [ "$(cat "$dir/err")" != "$expected" ]; then
    echo "under $limit MiB: exit $status, stderr:"
    cat "$dir/err"
    exit 1
fi
