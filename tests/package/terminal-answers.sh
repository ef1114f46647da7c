#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --version and --help answer on the terminal, with no display and no window: with the
# display unset and Qt's X11 platform asked for, making a window would abort the program.
#   terminal-answers.sh PELORIN PELORIN_QUERY VERSION
set -u
pelorin=$1
query=$2
version=$3
failures=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# matches FILE PATTERN: a line of FILE is PATTERN, or FILE is empty when PATTERN is.
matches() {
    if [ -z "$2" ]; then [ ! -s "$1" ]; else grep -qxE -- "$2" "$1"; fi
}

# expect NAME STATUS STDOUT-PATTERN STDERR-PATTERN COMMAND...: the exit status, and a line of
# each stream matching its pattern (an empty pattern: the stream is empty).
expect() {
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$@" > "$out" 2> "$err"
    local got=$?
    local ok=1
    [ "$got" -eq "$status" ] || ok=0
    matches "$out" "$stdout" || ok=0
    matches "$err" "$stderr" || ok=0
    if [ "$ok" -eq 0 ]; then
        echo "FAIL: $name (exit $got, expected $status)"
        echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"
        failures=$((failures + 1))
    fi
}

escaped=${version//./\\.}
expect "pelorin --version" 0 "pelorin $escaped" "" "$pelorin" --version
expect "pelorin --version among files" 0 "pelorin $escaped" "" "$pelorin" a.log --version b.log
expect "pelorin-query --version" 0 "pelorin-query $escaped" "" "$query" --version
expect "pelorin --help" 0 "usage: pelorin \[--version\] \[--help\] .*\[FILE\|FOLDER\.\.\.\]" "" "$pelorin" --help
expect "pelorin -h" 0 "usage: pelorin .*" "" "$pelorin" -h
expect "pelorin --help beside Qt's options" 0 "usage: pelorin .*" "" "$pelorin" -style fusion --help
expect "pelorin-query --help" 0 "usage: pelorin-query .*" "" "$query" --help
expect "pelorin, an unknown option" 2 "" "pelorin: unknown option --bogus" "$pelorin" --bogus a.log
expect "pelorin, an unknown language" 2 "" "pelorin: unknown language fr \(en or zh\)" "$pelorin" --lang fr a.log
expect "pelorin --version in English" 0 "pelorin $escaped" "" "$pelorin" --lang en --version

echo "$((10 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
