#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pelorin-query --follow fed by a writer: after the records of the load it prints exactly the
# appended records that pass, in the order they arrive whatever --sort says (a half line
# waits for its LF, a new header block and a truncation are read as the loader reads them),
# also from a new log of a followed folder, and Ctrl+C ends it with status 0.
#   follow.sh QUERY
set -u
query=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL $1"; failed=1; }

# Waits, boundedly, until FILE has LINES lines.
wait_lines() { # FILE LINES
    local i
    for ((i = 0; i < 200; ++i)); do
        [ "$(wc -l < "$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    fail "waited for $2 lines in $1, got $(wc -l < "$1")"
    cat "$1"
    return 1
}

mkdir logs
printf '#Fields: cs-uri-stem sc-status\n/keep-a 200\n/drop 200\n' > logs/u_ex261214.log
"$query" --follow --keyword keep --sort cs-uri-stem:desc logs > out.txt 2> err.txt &
pid=$!
wait_lines out.txt 2
printf '/keep-z 200\n/drop 404\n/keep-b 5' >> logs/u_ex261214.log
wait_lines out.txt 3
printf '00\n#Software: Microsoft Internet Information Services 10.0\n#Fields: sc-status cs-uri-stem\n200 /keep-c\n' >> logs/u_ex261214.log
wait_lines out.txt 5
printf '#Fields: cs-uri-stem\n/keep-d\n/drop\n' > logs/u_ex261214.log
wait_lines out.txt 6
printf '#Fields: cs-uri-stem sc-status\n/keep-e 304\n' > logs/u_ex261215.log
wait_lines out.txt 7
kill -INT "$pid"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGINT"
expected=$(printf '#record\tcs-uri-stem\tsc-status\n0\t/keep-a\t200\n2\t/keep-z\t200\n4\t/keep-b\t500\n5\t/keep-c\t200\n6\t/keep-d\t\n8\t/keep-e\t304')
actual=$(cut -f1,6,9 out.txt)
if [ "$expected" != "$actual" ]; then
    fail "the records printed"
    diff <(echo "$expected") <(echo "$actual")
fi
grep -q "u_ex261214.log: shrank or was replaced: read again from its start" err.txt || fail "the note of the re-read file: $(cat err.txt)"

# Counting and statistics do not follow.
for option in --count --stats --declared; do
    "$query" --follow "$option" logs > /dev/null 2>&1
    [ $? -eq 2 ] || fail "--follow $option is a usage error"
done
[ "$failed" -eq 0 ] && echo "ok   pelorin-query --follow"
exit "$failed"
