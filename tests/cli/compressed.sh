#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pelorin-query on compressed logs made here from a plain fixture: each kind prints what the
# plain log prints, and a broken archive among good logs gives exit 1, its name on stderr
# and nothing on stdout.
#   compressed.sh QUERY DATA_DIR
set -u
query=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data/iis/beats-iis-access-test.log" "$work/a.log"
cp "$data/cli/utf8-chinese.log" "$work/b.log"
cd "$work"
failed=0
check() { # NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL $1"; diff <(echo "$2") <(echo "$3") | head -20; failed=1
    else
        echo "ok   $1"
    fi
}

plain=$("$query" a.log)
gzip -c a.log > a.log.gz
bzip2 -c a.log > a.log.bz2
xz -c a.log > a.log.xz
zstd -q -c a.log > a.log.zst
zip -q a.zip a.log
for packed in a.log.gz a.log.bz2 a.log.xz a.log.zst a.zip; do
    check "$packed" "$plain" "$("$query" "$packed")"
done

both=$("$query" a.log b.log)
gzip -c a.log > ab.gz && gzip -c b.log >> ab.gz
check "gzip of two members" "$both" "$("$query" ab.gz)"

head -c 200 a.log.gz > cut.log.gz
out=$("$query" a.log cut.log.gz b.log 2> err)
status=$?
check "broken archive: exit" 1 "$status"
check "broken archive: stdout" "" "$out"
grep -q "^pelorin-query: cut.log.gz: " err || { echo "FAIL broken archive: not named"; cat err; failed=1; }
exit $failed
