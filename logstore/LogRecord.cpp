// SPDX-License-Identifier: MIT
#include "LogRecord.h"

const std::array<std::string_view, FieldCount> FieldNames = {
    "date",        "time",     "cs-method", "cs-uri-stem", "cs-uri-query", "c-ip",     "sc-status",
    "cs(user-agent)", "cs(cookie)", "cs-host", "cs(referer)", "cs-bytes",  "sc-bytes", "time-taken",
};

// UTF-8 text: the window shows these as they are.
const std::array<std::string_view, FieldCount> FieldCaptions = {
    "date",      "time",    "method",  " uri",    " query",  "ip",      "status",
    " UserAgent", " cookie", "host",    " referer", "上传(K)", "下载(K)", "耗时(毫秒)",
};
