#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Exports a GB18030 log to CSV with pelorin-query and reads it back with Python's csv module:
# every row must hold the TSV output's fields, decoded from GB18030, after a byte-order mark.
#   csv-read-back.sh QUERY LOG
set -euo pipefail
query=$1
log=$2
csv=$(mktemp)
tsv=$(mktemp)
trap 'rm -f "$csv" "$tsv"' EXIT
"$query" --format csv "$log" > "$csv"
"$query" --format tsv "$log" > "$tsv"
python3 - "$csv" "$tsv" <<'PY'
import csv, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf'), 'no byte-order mark'
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    rows = list(csv.reader(f, strict=True))
with open(sys.argv[2], 'rb') as f:
    expected = [line.rstrip(b'\n').decode('gb18030').split('\t') for line in f]
expected[0][0] = 'record'
assert len(rows) == len(expected), (len(rows), len(expected))
for got, want in zip(rows, expected):
    assert got == want, (got, want)
assert any('新闻' in field for row in rows for field in row), 'no Chinese text was read back'
print(f'{len(rows) - 1} records read back')
PY
