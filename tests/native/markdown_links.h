// The links of the documentation as GitHub shows them: which relative links a
// Markdown page holds, which heading anchors it offers, and which of its links lead
// nowhere. For the test that keeps README.md and docs/ joined up.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace docs {

// GitHub's anchor for a heading's text: lower case, spaces to hyphens, every other
// character that is not a letter, digit, hyphen or underscore dropped.
std::string HeadingAnchor(std::string_view heading);

// The anchors of every heading of a page, outside code; a repeated anchor is numbered
// -1, -2, ... in the order the headings come.
std::set<std::string> Anchors(std::string_view markdown);

struct Link {
    int line;            // 1-based
    std::string target;  // as written: "docs/a.md#b", "#b", "docs/pic.png"
};

// The page's links and images that point inside the repository (no scheme), outside
// code blocks and code spans.
std::vector<Link> RelativeLinks(std::string_view markdown);

struct BrokenLink {
    std::filesystem::path page;
    Link link;
    std::string why;
};

// Every link of the pages that names a file or folder that is not there, or a heading
// its Markdown page does not have.
std::vector<BrokenLink> BrokenLinks(const std::vector<std::filesystem::path>& pages);

}  // namespace docs
