#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The man page made from a program's --help names every option of it, and the version.
#   man-page.sh PROGRAM MAN_PAGE VERSION
set -u
program=$1
page=$2
version=$3
failures=0
checks=0

# help2man writes each "-" of an option as "\-".
text=$(sed 's/\\-/-/g' "$page")
options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "FAIL: no option found in $program --help"; exit 1; }
for option in $options; do
    checks=$((checks + 1))
    if ! grep -qF -- "$option" <<< "$text"; then
        echo "FAIL: $option of $(basename "$program") --help is not in $(basename "$page")"
        failures=$((failures + 1))
    fi
done
checks=$((checks + 1))
if ! grep -qE "^\.TH .*\"$(basename "$program") ${version//./\\.}\"" "$page"; then
    echo "FAIL: the title line of $(basename "$page") does not name version $version"
    failures=$((failures + 1))
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
