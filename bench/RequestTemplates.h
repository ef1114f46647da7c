// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// A request target as the log writes it: the URI stem, one blank, the query ("-" for none).
// Each '#' becomes a random digit and each '@' a random digit other than 0, so one template
// stands for many distinct URIs.
struct TRequestTemplate {
    std::uint32_t Weight;
    std::string_view Text;
};

// A weighted set of templates and the sum of its weights.
struct TTemplateSet {
    std::span<const TRequestTemplate> Templates;
    std::uint32_t TotalWeight;
};

// Pages: scripts, static HTML and directory paths (which have no extension).
const TTemplateSet& PageTemplates();
// Style sheets, scripts and images.
const TTemplateSet& ResourceTemplates();
// Documents, archives and video.
const TTemplateSet& MediaTemplates();
// Handlers and APIs without a page extension.
const TTemplateSet& OtherTemplates();
// Targets of POST requests.
const TTemplateSet& PostTemplates();
// What vulnerability scanners ask for; these all end in 404.
const TTemplateSet& ProbeTemplates();
// The entry points crawlers ask for besides pages.
const TTemplateSet& CrawlerExtraTemplates();
// Referers from outside the site: search-engine result pages.
const TTemplateSet& SearchReferers();
