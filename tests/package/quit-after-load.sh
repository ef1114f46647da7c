#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real window, offscreen, asked to quit once the files named on the command line are
# loaded: exit 0 when records were loaded, 1 when the file could not be read. Qt's own
# options stay Qt's, and the file after them still opens.
#   quit-after-load.sh PELORIN TEST_DATA
set -u
pelorin=$1
data=$2
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
failures=0

# run NAME STATUS ARGS...
run() {
    local name=$1 status=$2
    shift 2
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$settings PELORIN_QUIT_AFTER_LOAD=1 \
        timeout 60 "$pelorin" "$@" > /dev/null 2>&1
    local got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL: $name: exit $got, expected $status"
        failures=$((failures + 1))
    fi
}

run "a log loads" 0 "$data/iis/lnav-logfile_w3c_big.0"
run "after Qt's options" 0 -style fusion "$data/iis/lnav-logfile_w3c_big.0"
run "a missing file" 1 "$data/no-such-file.log"

echo "$((3 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
