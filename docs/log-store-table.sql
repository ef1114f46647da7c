-- SPDX-License-Identifier: MIT
-- The table of docs/LOG-STORE.md: the file, then the columns of pelorin-query's TSV in their
-- order. Every field is kept as the log wrote it ("-" included); the numbers are converted
-- when queried (toUInt32OrZero), so a log with odd values still loads whole.
CREATE DATABASE IF NOT EXISTS pelorin;
CREATE TABLE IF NOT EXISTS pelorin.iis
(
    file String,
    record UInt32,
    kind UInt8,
    date String,
    time String,
    method String,
    uri_stem String,
    uri_query String,
    client_ip String,
    sc_status String,
    user_agent String,
    cookie String,
    host String,
    referer String,
    cs_bytes String,
    sc_bytes String,
    time_taken String
)
ENGINE = MergeTree()
PARTITION BY substring(date, 1, 7)
ORDER BY (file, date, time, record);
