#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pelorin-query on folders made here: each log is read once however it is reached, a link
# back up the tree ends, and what is no regular file (a FIFO, a device, a link to nothing) is
# named with exit 1 instead of being waited for.
#   folders.sh QUERY DATA_DIR
set -u
query=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
check() { # NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL $1"; diff <(echo "$2") <(echo "$3") | head -20; failed=1
    else
        echo "ok   $1"
    fi
}

mkdir -p logs/W3SVC1 elsewhere
cp "$data/iis/beats-iis-access-test.log" logs/W3SVC1/u_ex160101.log
cp "$data/cli/utf8-chinese.log" elsewhere/u_ex160102.log
ln -s ../elsewhere logs/W3SVC2
ln -s .. logs/W3SVC1/up
ln -s u_ex160101.log logs/W3SVC1/today.log
once=$("$query" logs/W3SVC1/u_ex160101.log logs/W3SVC2/u_ex160102.log)
check "every log once, links followed once" "$once" "$("$query" logs logs/W3SVC1/../W3SVC1/u_ex160101.log)"

mkfifo logs/live.log
ln -s /dev/zero logs/zero.log
out=$(timeout 20 "$query" --count logs 2> err)
status=$?
check "no regular file: exit" 1 "$status"
check "no regular file: stdout" "" "$out"
check "no regular file: named" "pelorin-query: logs/live.log: not a regular file
pelorin-query: logs/zero.log: not a regular file" "$(cat err)"
exit $failed
