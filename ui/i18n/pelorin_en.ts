<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CoreMessages</name>
    <message>
        <source>无法解析日志标题: </source>
        <translation>Cannot read the log header: </translation>
    </message>
    <message>
        <source>内存不足，日志文件未能完整载入: </source>
        <translation>Out of memory; the log was not loaded completely: </translation>
    </message>
    <message>
        <source>无法在此文件夹中创建导出文件: </source>
        <translation>Cannot create the export file in this folder: </translation>
    </message>
    <message>
        <source>无法写入导出文件: </source>
        <translation>Cannot write the export file: </translation>
    </message>
    <message>
        <source>写入导出文件时出错，未留下文件: </source>
        <translation>Writing the export failed; no file was left: </translation>
    </message>
    <message>
        <source>上传(K)</source>
        <translation>In (K)</translation>
    </message>
    <message>
        <source>下载(K)</source>
        <translation>Out (K)</translation>
    </message>
    <message>
        <source>耗时(毫秒)</source>
        <translation>Time (ms)</translation>
    </message>
</context>
<context>
    <name>StatsCharts</name>
    <message>
        <source>每分钟</source>
        <translation>per minute</translation>
    </message>
    <message>
        <source>每 10 分钟</source>
        <translation>per 10 minutes</translation>
    </message>
    <message>
        <source>每小时</source>
        <translation>per hour</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>per day</translation>
    </message>
    <message>
        <source>每周</source>
        <translation>per week</translation>
    </message>
    <message>
        <source>每月</source>
        <translation>per month</translation>
    </message>
    <message>
        <source>每年</source>
        <translation>per year</translation>
    </message>
    <message>
        <source>每 10 年</source>
        <translation>per decade</translation>
    </message>
    <message>
        <source>每 100 年</source>
        <translation>per century</translation>
    </message>
    <message>
        <source>请求数（未记录日期和时间）</source>
        <translation>Requests (date and time not logged)</translation>
    </message>
    <message>
        <source>请求数，%1（%2 至 %3）</source>
        <translation>Requests %1 (%2 to %3)</translation>
    </message>
    <message>
        <source>状态码（未记录）</source>
        <translation>Status codes (not logged)</translation>
    </message>
    <message>
        <source>状态码类别</source>
        <translation>Status classes</translation>
    </message>
</context>
<context>
    <name>TLogListModel</name>
    <message>
        <source>
原文: </source>
        <translation>
As logged: </translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>TRecentFiles</name>
    <message>
        <source>清除列表</source>
        <translation>Clear List</translation>
    </message>
</context>
<context>
    <name>TSearchBox</name>
    <message>
        <source>智能搜索：状态码、日期、时间、请求方法、IP 地址，或任意文字。
列条件 列名:值 可以组合（空格 = 并且，OR = 或者，-条件 = 排除，括号分组）：
  status:5xx taken:&gt;1000 -ua:bot
  ip:10.20.0.0/16 -ua:spider
  time:14:00..14:30 uri:/api/
  after:&quot;2026-03-01 14:00&quot; before:&quot;2026-03-01 15:00&quot;
  uri:~^/api/v[12]/ OR uri:*.aspx
列名：date time method uri query ip status ua cookie host referer bytes-in bytes-out taken file，
或 IIS 的字段名、列表的列标题。值中有空格或冒号时加引号；= 为精确值，* 为通配符，~ 为正则表达式。
上、下方向键调出最近的搜索。</source>
        <translation>Search by status code, date, time, method, IP address, or any text.
Column terms name:value combine (blank = and, OR = or, -term = not, parentheses group):
  status:5xx taken:&gt;1000 -ua:bot
  ip:10.20.0.0/16 -ua:spider
  time:14:00..14:30 uri:/api/
  after:&quot;2026-03-01 14:00&quot; before:&quot;2026-03-01 15:00&quot;
  uri:~^/api/v[12]/ OR uri:*.aspx
Names: date time method uri query ip status ua cookie host referer bytes-in bytes-out taken file,
or the IIS field names and the Chinese column captions. Quote a value with blanks or colons;
= is an exact value, * a wildcard, ~ a regular expression.
Up and Down bring back recent searches.</translation>
    </message>
    <message>
        <source>例: status:404 -ua:bot</source>
        <translation>e.g. status:404 -ua:bot</translation>
    </message>
</context>
<context>
    <name>TStatsPanel</name>
    <message>
        <source>显示/总条数:</source>
        <translation>Shown / total:</translation>
    </message>
    <message>
        <source>时间范围:</source>
        <translation>Time span:</translation>
    </message>
    <message>
        <source>独立访客:</source>
        <translation>Unique visitors:</translation>
    </message>
    <message>
        <source>不同 URI:</source>
        <translation>Distinct URIs:</translation>
    </message>
    <message>
        <source>发送流量:</source>
        <translation>Bytes sent:</translation>
    </message>
    <message>
        <source>4xx / 5xx:</source>
        <translation>4xx / 5xx:</translation>
    </message>
    <message>
        <source>搜索引擎:</source>
        <translation>Crawlers:</translation>
    </message>
    <message>
        <source>耗时(毫秒):</source>
        <translation>Time taken (ms):</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>URI</source>
        <translation>URI</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>UserAgent</source>
        <translation>User agent</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Referer</translation>
    </message>
    <message>
        <source>404 URI</source>
        <translation>404 URI</translation>
    </message>
    <message>
        <source>最慢 URI</source>
        <translation>Slowest URI</translation>
    </message>
    <message>
        <source>时间范围</source>
        <translation>time span</translation>
    </message>
    <message>
        <source>独立访客</source>
        <translation>unique visitors</translation>
    </message>
    <message>
        <source>不同 URI</source>
        <translation>distinct URIs</translation>
    </message>
    <message>
        <source>发送流量</source>
        <translation>bytes sent</translation>
    </message>
    <message>
        <source>4xx 比例</source>
        <translation>4xx share</translation>
    </message>
    <message>
        <source>5xx 比例</source>
        <translation>5xx share</translation>
    </message>
    <message>
        <source>搜索引擎比例</source>
        <translation>crawler share</translation>
    </message>
    <message>
        <source>耗时</source>
        <translation>time taken</translation>
    </message>
    <message>
        <source>请求数图</source>
        <translation>requests chart</translation>
    </message>
    <message>
        <source>状态码</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>URI 排行</source>
        <translation>top URIs</translation>
    </message>
    <message>
        <source>IP 排行</source>
        <translation>top IPs</translation>
    </message>
    <message>
        <source>UserAgent 排行</source>
        <translation>top user agents</translation>
    </message>
    <message>
        <source>来源排行</source>
        <translation>top referers</translation>
    </message>
    <message>
        <source>404 URI 排行</source>
        <translation>top 404 URIs</translation>
    </message>
    <message>
        <source>最慢 URI 排行</source>
        <translation>slowest URIs</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Hits</translation>
    </message>
    <message>
        <source>占比</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>404 占比</source>
        <translation>Share of 404s</translation>
    </message>
    <message>
        <source>流量</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>平均耗时(毫秒)</source>
        <translation>Mean time (ms)</translation>
    </message>
    <message>
        <source>搜索引擎</source>
        <translation>Crawler</translation>
    </message>
    <message>
        <source>未打开日志</source>
        <translation>No log open</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>单击一项，筛选日志列表</source>
        <translation>Click an entry to filter the log list by it</translation>
    </message>
    <message>
        <source>正在计算…</source>
        <translation>Computing…</translation>
    </message>
    <message>
        <source>内存不足，无法计算统计。</source>
        <translation>Not enough memory to compute the statistics.</translation>
    </message>
    <message>
        <source>请求数</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>状态码类别</source>
        <translation>Status classes</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>中位 %1, 95%: %2, 99%: %3, 最大 %4%5</source>
        <translation>median %1, 95%: %2, 99%: %3, max %4%5</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>日志未记录的列，不统计: </source>
        <translation>Not counted, as the log does not record their columns: </translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>未记录</source>
        <translation>not logged</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>（取自 %1 条记录）</source>
        <translation> (of %1 records)</translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <source>关于 Pelorin</source>
        <translation>About Pelorin</translation>
    </message>
    <message>
        <source>软件用途：</source>
        <translation>Purpose:</translation>
    </message>
    <message>
        <source>运行环境：</source>
        <translation>Runs on:</translation>
    </message>
    <message>
        <source>程序主页：</source>
        <translation>Home page:</translation>
    </message>
    <message>
        <source>以快速、方便、直观的方式查看网站日志文件。
第一版仅支持 IIS，以后的版本将增加对 apache 等的支持</source>
        <translation>A quick, easy and clear viewer for web logs.
This version reads IIS; Apache and more to come.</translation>
    </message>
    <message>
        <source>所有 windows 操作系统</source>
        <translation>Every version of Windows</translation>
    </message>
    <message>
        <source>友情推荐：</source>
        <translation>See also:</translation>
    </message>
    <message>
        <source>IIS 官方站点：日志字段与配置的权威说明</source>
        <translation>The IIS site: the reference on log fields and settings</translation>
    </message>
</context>
<context>
    <name>TfrmFilter</name>
    <message>
        <source>设置筛选条件</source>
        <translation>Filter Settings</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>载入这些日志约需 %1 MB 内存，而可用内存只有 %2 MB。</source>
        <translation>Loading these logs needs about %1 MB of memory, but only %2 MB is available.</translation>
    </message>
    <message numerus="yes">
        <source>

可以只载入放得下的最新 %n 个文件（共 %1 个）。</source>
        <translation>
            <numerusform>

You can load just the newest file that fits (of %1).</numerusform>
            <numerusform>

You can load just the newest %n files that fit (of %1).</numerusform>
        </translation>
    </message>
    <message>
        <source>载入最新的文件</source>
        <translation>Load the Newest</translation>
    </message>
    <message>
        <source>全部载入</source>
        <translation>Load All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message numerus="yes">
        <source>文件名: %n 个文件</source>
        <translation>
            <numerusform>File: %n file</numerusform>
            <numerusform>Files: %n files</numerusform>
        </translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>打开 (&amp;O)</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>打开文件夹…</source>
        <translation>Open &amp;Folder…</translation>
    </message>
    <message>
        <source>最近打开(&amp;R)</source>
        <translation>Open &amp;Recent</translation>
    </message>
    <message>
        <source>关闭 (&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>退出 (&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>&amp;Export…</translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>筛选(&amp;F)</source>
        <translation>&amp;Filter</translation>
    </message>
    <message>
        <source>查看(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>统计(&amp;S)</source>
        <translation>&amp;Statistics</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Stats</translation>
    </message>
    <message>
        <source>解码 URL(&amp;D)</source>
        <translation>&amp;Decode URLs</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>按原始顺序</source>
        <translation>Original Order</translation>
    </message>
    <message>
        <source>复制 (&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>筛选此 URI</source>
        <translation>Filter by This URI</translation>
    </message>
    <message>
        <source>筛选此 IP</source>
        <translation>Filter by This IP</translation>
    </message>
    <message>
        <source>筛选此 User Agent</source>
        <translation>Filter by This User Agent</translation>
    </message>
    <message>
        <source>筛选此 status </source>
        <translation>Filter by This Status</translation>
    </message>
    <message>
        <source>筛选: 文件 = </source>
        <translation>Filter: file = </translation>
    </message>
    <message>
        <source>排除</source>
        <translation>Exclude</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>不显示图片、JS和CSS</source>
        <translation>No images/JS/CSS</translation>
    </message>
    <message>
        <source>只显示搜索引擎</source>
        <translation>Crawlers only</translation>
    </message>
    <message>
        <source>不显示搜索引擎</source>
        <translation>No crawlers</translation>
    </message>
    <message>
        <source>智能搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>开始搜索</source>
        <translation>Search now</translation>
    </message>
    <message>
        <source>显示或隐藏统计面板</source>
        <translation>Show or hide the statistics panel</translation>
    </message>
    <message>
        <source>正在
载入</source>
        <translation>Load-
ing</translation>
    </message>
    <message>
        <source>打开日志：按 Ctrl+O 选择文件，把日志文件或文件夹拖到这里，
或从“文件 &gt; 最近打开”中选一个。</source>
        <translation>To open a log, press Ctrl+O to choose a file, drop log files or folders here,
or pick one from File &gt; Open Recent.</translation>
    </message>
    <message>
        <source>访问官方网站</source>
        <translation>Visit the home page</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>No permission to read it</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>It is a folder</translation>
    </message>
    <message>
        <source>路径中有一段不是文件夹</source>
        <translation>A part of the path is not a folder</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>读取时发生输入/输出错误</source>
        <translation>An input/output error occurred while reading</translation>
    </message>
    <message>
        <source>打开的文件太多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>符号链接的层次太多</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>这个系统没有 GB18030 转换器，无法在这个日志中搜索。</source>
        <translation>This system has no GB18030 converter, so this log cannot be searched.</translation>
    </message>
    <message>
        <source>搜索内容中有日志的编码 (GB18030) 无法表示的字符，无法搜索。</source>
        <translation>The search holds characters that the log&apos;s encoding (GB18030) cannot represent, so it cannot run.</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>Cannot be read</translation>
    </message>
    <message>
        <source>压缩数据不完整，文件可能被截断</source>
        <translation>The compressed data is incomplete; the file may be truncated</translation>
    </message>
    <message>
        <source>压缩文件或归档已损坏</source>
        <translation>The compressed file or archive is damaged</translation>
    </message>
    <message>
        <source>不是普通文件（管道、设备等），未读取</source>
        <translation>Not a regular file (a pipe, a device…); not read</translation>
    </message>
    <message>
        <source>归档中的归档，未读取</source>
        <translation>An archive inside an archive; not read</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>IIS 日志文件 (*.log *.gz *.bz2 *.xz *.zst *.zip)</source>
        <translation>IIS log files (*.log *.gz *.bz2 *.xz *.zst *.zip)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>内存不足，无法完成这项操作。</source>
        <translation>Not enough memory to complete this operation.</translation>
    </message>
    <message>
        <source>总条数: </source>
        <translation>Total: </translation>
    </message>
    <message>
        <source>显示条数: </source>
        <translation>Shown: </translation>
    </message>
    <message>
        <source>打开日志文件</source>
        <translation>Open Log Files</translation>
    </message>
    <message>
        <source>没有找到日志文件: %1</source>
        <translation>No log files found in: %1</translation>
    </message>
    <message>
        <source>无法读取日志文件: %1
%2</source>
        <translation>Cannot read the log file: %1
%2</translation>
    </message>
    <message>
        <source>读取日志文件时出错，只载入了部分记录: %1
%2</source>
        <translation>Reading the log file failed; only part of its records was loaded: %1
%2</translation>
    </message>
    <message numerus="yes">
        <source>以下 %n 个文件未能完整读取：</source>
        <translation>
            <numerusform>This file could not be read completely:</numerusform>
            <numerusform>These %n files could not be read completely:</numerusform>
        </translation>
    </message>
    <message>
        <source>

其余文件的记录已载入。</source>
        <translation>

The records of the other files were loaded.</translation>
    </message>
    <message>
        <source>只能打开本机上的文件</source>
        <translation>Only files on this computer can be opened</translation>
    </message>
    <message>
        <source>正在载入日志，请稍后再拖入文件</source>
        <translation>A log is loading; drop files again when it is done</translation>
    </message>
    <message>
        <source>正在筛选记录，请稍后再拖入文件</source>
        <translation>Records are being filtered; drop files again when it is done</translation>
    </message>
    <message>
        <source>没有可导出的记录。</source>
        <translation>There are no records to export.</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>CSV 文件，公式原样写出 (*.csv)</source>
        <translation>CSV files, formulas written as they are (*.csv)</translation>
    </message>
    <message>
        <source>TSV 文件 (*.tsv)</source>
        <translation>TSV files (*.tsv)</translation>
    </message>
    <message numerus="yes">
        <source>正在导出 %n 条记录…</source>
        <translation>
            <numerusform>Exporting %n record…</numerusform>
            <numerusform>Exporting %n records…</numerusform>
        </translation>
    </message>
    <message>
        <source>导出已取消，未写入文件: %1</source>
        <translation>Export cancelled; no file was written: %1</translation>
    </message>
    <message numerus="yes">
        <source>已导出 %n 条记录: %1</source>
        <translation>
            <numerusform>Exported %n record: %1</numerusform>
            <numerusform>Exported %n records: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>筛选: uri = </source>
        <translation>Filter: uri = </translation>
    </message>
    <message>
        <source>排除: uri = </source>
        <translation>Exclude: uri = </translation>
    </message>
    <message>
        <source>筛选: ip = </source>
        <translation>Filter: ip = </translation>
    </message>
    <message>
        <source>排除: ip = </source>
        <translation>Exclude: ip = </translation>
    </message>
    <message>
        <source>筛选: UserAgent = </source>
        <translation>Filter: UserAgent = </translation>
    </message>
    <message>
        <source>排除: UserAgent = </source>
        <translation>Exclude: UserAgent = </translation>
    </message>
    <message>
        <source>筛选: status = </source>
        <translation>Filter: status = </translation>
    </message>
    <message>
        <source>排除: status = </source>
        <translation>Exclude: status = </translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>总条数：</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>显示条数：</source>
        <translation>Shown:</translation>
    </message>
    <message>
        <source>文件名: </source>
        <translation>File: </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message>
        <source>跟踪(&amp;T)</source>
        <translation>Fo&amp;llow</translation>
    </message>
    <message>
        <source>跟踪</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>跟踪：日志文件写入的新记录随即显示 (Ctrl+T)</source>
        <translation>Follow: records written to the log show as they arrive (Ctrl+T)</translation>
    </message>
    <message>
        <source>无法跟踪这些日志文件</source>
        <translation>These log files cannot be followed</translation>
    </message>
    <message>
        <source>%1 已变短或被替换，已从头重新读取</source>
        <translation>%1 shrank or was replaced; read again from its start</translation>
    </message>
    <message>
        <source>%1 已停止跟踪</source>
        <translation>%1 is no longer followed</translation>
    </message>
    <message>
        <source>%1 已停止跟踪: %2</source>
        <translation>%1 is no longer followed: %2</translation>
    </message>
    <message>
        <source>%1 已不存在，已停止跟踪</source>
        <translation>%1 is gone and no longer followed</translation>
    </message>
    <message>
        <source>内存不足，已停止跟踪</source>
        <translation>Out of memory; following stopped</translation>
    </message>
    <message>
        <source>内存不足，已停止跟踪。已读取的记录保留。</source>
        <translation>Out of memory; following stopped. The records read so far are kept.</translation>
    </message>
    <message>
        <source>跟踪中</source>
        <translation>Following</translation>
    </message>
    <message>
        <source>跟踪中 %1</source>
        <translation>Following: %1</translation>
    </message>
    <message>
        <source>本地时间(&amp;L)</source>
        <translation>&amp;Local time</translation>
    </message>
    <message>
        <source>本地 %1</source>
        <translation>local %1</translation>
    </message>
</context>
</TS>
