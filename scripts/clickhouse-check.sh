#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the bridge of docs/LOG-STORE.md end to end: installs ClickHouse from Debian, starts a
# server on the loopback with a throw-away data folder, loads samples/sample.log, two GB18030
# logs and a generated log from `pelorin-query --utf8`, compares counts (total, a status, the
# crawlers) with `pelorin-query --count`, and reads every record back to compare it with what
# pelorin-query printed. The server is stopped and its folder removed on every exit. Not part
# of the test suite.
#   scripts/clickhouse-check.sh [BUILD_DIR]      (default build; pelorin-query is built there;
#                                                 a relative folder is taken from the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ $build == /* ]] || build=$PWD/$build

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! command -v clickhouse-client > /dev/null || ! command -v clickhouse-server > /dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    # Debian's packages do not start a service while installing in a container; a service
    # they do start is not the one used here.
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends clickhouse-server clickhouse-client > /dev/null
fi
if [ ! -x "$build/cli/pelorin-query" ] || [ ! -x "$build/bench/pelorin-generate-log" ]; then
    cmake -S . -B "$build" -G Ninja > /dev/null
    cmake --build "$build" --target pelorin-query pelorin-generate-log > /dev/null
fi
query="$build/cli/pelorin-query"

work=$(mktemp -d /tmp/pelorin-clickhouse-XXXXXX)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2> /dev/null; then
        kill "$server_pid"
        for _ in $(seq 50); do kill -0 "$server_pid" 2> /dev/null || break; sleep 0.2; done
        kill -9 "$server_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/data" "$work/tmp" "$work/user_files" "$work/format_schemas" "$work/log"
cat > "$work/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
    <logger>
        <level>warning</level>
        <log>$work/log/server.log</log>
        <errorlog>$work/log/error.log</errorlog>
        <console>0</console>
    </logger>
    <listen_host>127.0.0.1</listen_host>
    <tcp_port>$port</tcp_port>
    <path>$work/data/</path>
    <tmp_path>$work/tmp/</tmp_path>
    <user_files_path>$work/user_files/</user_files_path>
    <format_schema_path>$work/format_schemas/</format_schema_path>
    <users_config>$work/users.xml</users_config>
    <default_profile>default</default_profile>
    <default_database>default</default_database>
    <mark_cache_size>268435456</mark_cache_size>
    <max_concurrent_queries>20</max_concurrent_queries>
</yandex>
XML
cat > "$work/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
    <profiles><default><max_memory_usage>2000000000</max_memory_usage></default></profiles>
    <users>
        <default>
            <password></password>
            <networks><ip>127.0.0.1</ip></networks>
            <profile>default</profile>
            <quota>default</quota>
        </default>
    </users>
    <quotas><default></default></quotas>
</yandex>
XML

clickhouse-server --config-file="$work/config.xml" > "$work/log/console.log" 2>&1 &
server_pid=$!
client() { clickhouse-client --host 127.0.0.1 --port "$port" "$@"; }
for _ in $(seq 100); do
    client --query "SELECT 1" > /dev/null 2>&1 && break
    kill -0 "$server_pid" 2> /dev/null || { cat "$work/log/console.log" "$work/log/error.log" >&2 || true; exit 1; }
    sleep 0.2
done
echo "clickhouse $(client --query 'SELECT version()') on 127.0.0.1:$port"

# The table of docs/LOG-STORE.md, on one server.
client --multiquery < docs/log-store-table.sql

# Each log goes in as pelorin-query prints it in UTF-8, with the file name in front of every line.
load() {
    local file=$1
    "$query" --utf8 "$file" |
        awk -v file="$(printf '%s' "$file" | sed 's/\\/\\\\/g; s/\t/\\t/g')" \
            'BEGIN { OFS = "\t" } NR == 1 { print "file", $0; next } { print file, $0 }' |
        client --query "INSERT INTO pelorin.iis FORMAT TabSeparatedWithNames"
}

generated="$work/generated.log"
"$build/bench/pelorin-generate-log" --size-mb 64 --seed 3 "$generated" > /dev/null
crawlers=$(printf '%s' "Google,Isaac,SurveyBot,Baiduspider,Baidu-Transcoder,yahoo,yisou,ia_archiver,P.Arthur,FAST-WebCrawler,Microsoft-ATL-Native,TurnitinBot,WebGather,Sleipnir,MSNbot,Slurp,sohu-search,MSIECrawler,Alexa,sogou,QQsoso" |
    awk -v RS=, '{ printf "%spositionCaseInsensitive(user_agent, '\''%s'\'') > 0", (NR > 1 ? " OR " : ""), $1 }')

failed=0
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" = "$actual" ]; then
        echo "  ok   $what: $actual"
    else
        echo "  FAIL $what: pelorin-query $expected, clickhouse $actual"
        failed=1
    fi
}
# Every record as the store holds it, field by field, against pelorin-query's own lines.
same_records() {
    local file=$1
    local columns="record, kind, date, time, method, uri_stem, uri_query, client_ip, sc_status, user_agent, cookie, host, referer, cs_bytes, sc_bytes, time_taken"
    client --query "SELECT $columns FROM pelorin.iis WHERE file = '$file' ORDER BY record FORMAT JSONEachRow" > "$work/stored.json"
    "$query" --utf8 "$file" > "$work/printed.tsv"
    python3 - "$work/printed.tsv" "$work/stored.json" <<'PY'
import json, re, sys
unescape = {'\\\\': '\\', '\\t': '\t', '\\r': '\r', '\\n': '\n'}
with open(sys.argv[1], encoding='utf-8', errors='surrogateescape', newline='\n') as printed:
    lines = printed.read().split('\n')[1:-1]
printed = [[re.sub(r'\\[\\trn]', lambda m: unescape[m.group()], field) for field in line.split('\t')] for line in lines]
with open(sys.argv[2], encoding='utf-8', errors='surrogateescape') as stored:
    stored = [[str(value) for value in json.loads(line).values()] for line in stored]
differ = sum(a != b for a, b in zip(printed, stored)) + abs(len(printed) - len(stored))
print(f'{len(stored)} of {len(printed)} records' + (f', {differ} differ' if differ else ''))
PY
}

for file in samples/sample.log tests/data/repro/gb18030-backslash-trail.log tests/data/cli/gb18030-quotes.log "$generated"; do
    load "$file"
    echo "$file"
    where="file = '$file'"
    total=$("$query" --count "$file" | awk '$1 == "total" { print $2 }')
    check "total" "$total" "$(client --query "SELECT count() FROM pelorin.iis WHERE $where")"
    shown=$("$query" --count --keyword 404 "$file" | awk '$1 == "shown" { print $2 }')
    check "status 404" "$shown" "$(client --query "SELECT count() FROM pelorin.iis WHERE $where AND sc_status = '404'")"
    shown=$("$query" --count --only-spider "$file" | awk '$1 == "shown" { print $2 }')
    check "crawlers" "$shown" "$(client --query "SELECT count() FROM pelorin.iis WHERE $where AND ($crawlers)")"
    shown=$("$query" --count --hide-spider --hide-image "$file" | awk '$1 == "shown" { print $2 }')
    check "no crawlers, no resources" "$shown" \
        "$(client --query "SELECT count() FROM pelorin.iis WHERE $where AND kind != 2 AND NOT ($crawlers)")"
    check "every field" "$total of $total records" "$(same_records "$file")"
done

# Search expressions: pelorin-query --where-sql gives the condition the store runs, and both
# count the same records.
expressions=(
    'status:5xx taken:>1000 -ua:bot'
    'status:404,500 OR status:30x'
    'ip:66.249.0.0/16 OR ip:2001:db8::/32'
    'ip:66.248.0.0/13 OR ip:2001:db8::/33'
    '-ip:10.0.0.0/8 ip:58.'
    'time:14:00..14:30'
    'date:2026-03-01..2026-03-02 -method:get'
    'when:"2026-03-01 12:00".."2026-03-01 18:30"'
    'after:"2026-03-01 09:30" before:2026-03-01T10:00'
    'uri:~^/(news|forum)/.*[0-9]+\.(html|php)$'
    'uri:*.aspx OR uri:=/'
    'referer:example -ua:mozilla -ua:chrome'
    '(uri:/api/ OR query:q=) taken:<=100'
    'mozilla status:200'
    '"windows+nt" -ip:58.215.'
    'NOT (status:200 OR status:304) -uri:favicon -uri:robots'
    'Firefox'
)
for file in samples/sample.log "$generated"; do
    echo "$file: expressions"
    for expression in "${expressions[@]}"; do
        condition=$("$query" --where-sql --keyword "$expression")
        shown=$("$query" --count --keyword "$expression" "$file" | awk '$1 == "shown" { print $2 }')
        check "$expression" "$shown" \
            "$(client --query "SELECT count() FROM pelorin.iis WHERE file = '$file' AND ($condition)")"
    done
done
exit $failed
