#!/bin/sh
# SPDX-License-Identifier: MIT
# What help2man runs in place of a program, so that the man page is made from the program's
# own --help: PELORIN_MAN_PROGRAM names the program. help2man finds the synopsis only in GNU's
# form, "Usage:" and one line for each way to call, each further one after "or:"; Pelorin's
# usage wraps its first way over several lines. This joins them; the rest passes unchanged.
set -e
[ "$1" = --help ] || exec "$PELORIN_MAN_PROGRAM" "$@"
"$PELORIN_MAN_PROGRAM" --help | awk '
    NR == 1 { sub(/^usage: /, ""); name = $1; way = $0; usage = 1; next }
    usage && /^$/ { print "Usage: " ways way; usage = 0 }
    usage && $1 == name { ways = ways way "\n  or:  "; way = $0; sub(/^ +/, "", way); next }
    usage { line = $0; sub(/^ +/, " ", line); way = way line; next }
    { print }
    END { if (usage) print "Usage: " ways way }'
