#include "markdown_links.h"

#include <fstream>
#include <map>
#include <sstream>

namespace docs {
namespace {

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The lines that are prose, with the code blocks (fenced, or indented by four spaces
// after a blank line) left empty, so line numbers stay.
std::vector<std::string_view> ProseLines(std::string_view markdown) {
    std::vector<std::string_view> lines = Lines(markdown);
    std::string_view fence;
    bool indentedCode = false, previousBlank = true;
    for (auto& line : lines) {
        const auto start = line.find_first_not_of(' ');
        const std::string_view body = start == std::string_view::npos ? std::string_view{} : line.substr(start);
        if (!fence.empty()) {
            if (StartsWith(body, fence)) fence = {};
            line = {};
            continue;
        }
        if (start != std::string_view::npos && start < 4 && (StartsWith(body, "```") || StartsWith(body, "~~~"))) {
            fence = body.substr(0, 3);
            line = {};
            previousBlank = false;
            continue;
        }
        const bool indented = StartsWith(line, "    ") || StartsWith(line, "\t");
        if (Blank(line)) {
            previousBlank = true;  // a blank line neither opens nor closes indented code
            continue;
        }
        indentedCode = indented && (indentedCode || previousBlank);
        previousBlank = false;
        if (indentedCode) line = {};
    }
    return lines;
}

// The heading's text, when the line is an ATX heading (# to ######).
bool HeadingText(std::string_view line, std::string_view& text) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos || start > 3) return false;
    line.remove_prefix(start);
    const auto hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes > 6) return false;
    if (hashes == std::string_view::npos) {
        text = {};
        return true;
    }
    if (line[hashes] != ' ' && line[hashes] != '\t') return false;
    text = line.substr(hashes + 1);
    // A closing run of hashes is no part of the text.
    const auto last = text.find_last_not_of(" \t#");
    if (last != std::string_view::npos && text.find_first_not_of("# \t", last + 1) == std::string_view::npos &&
        last + 1 < text.size() && (text[last + 1] == ' ' || text[last + 1] == '\t'))
        text = text.substr(0, last + 1);
    return true;
}

// The line with its code spans blanked, so that nothing inside backticks is a link.
std::string WithoutCodeSpans(std::string_view line) {
    std::string out(line);
    std::size_t at = 0;
    while ((at = out.find('`', at)) != std::string::npos) {
        std::size_t ticks = out.find_first_not_of('`', at);
        if (ticks == std::string::npos) break;
        const std::string run = out.substr(at, ticks - at);
        const std::size_t close = out.find(run, ticks);
        if (close == std::string::npos) break;
        for (std::size_t i = at; i < close + run.size(); ++i) out[i] = ' ';
        at = close + run.size();
    }
    return out;
}

bool HasScheme(std::string_view target) {
    const auto colon = target.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return false;
    }
    return true;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string HeadingAnchor(std::string_view heading) {
    const auto first = heading.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    heading = heading.substr(first, heading.find_last_not_of(" \t") - first + 1);
    std::string anchor;
    for (const char c : heading) {
        const auto u = static_cast<unsigned char>(c);
        if (c >= 'A' && c <= 'Z') anchor += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') anchor += c;
        else if (c == ' ') anchor += '-';
        else if (u >= 0x80) anchor += c;  // letters beyond ASCII are kept as they are
    }
    return anchor;
}

std::set<std::string> Anchors(std::string_view markdown) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    for (const auto line : ProseLines(markdown)) {
        std::string_view text;
        if (!HeadingText(line, text)) continue;
        const std::string anchor = HeadingAnchor(text);
        const int repeat = seen[anchor]++;
        anchors.insert(repeat == 0 ? anchor : anchor + "-" + std::to_string(repeat));
    }
    return anchors;
}

std::vector<Link> RelativeLinks(std::string_view markdown) {
    std::vector<Link> links;
    const auto lines = ProseLines(markdown);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string line = WithoutCodeSpans(lines[n]);
        for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
            std::size_t from = at + 2;
            std::size_t to;
            if (from < line.size() && line[from] == '<') {
                ++from;
                to = line.find('>', from);
            } else {
                to = line.find_first_of(" )", from);
            }
            if (to == std::string::npos) continue;
            const std::string target = line.substr(from, to - from);
            if (target.empty() || HasScheme(target)) continue;
            links.push_back({static_cast<int>(n + 1), target});
        }
    }
    return links;
}

std::vector<BrokenLink> BrokenLinks(const std::vector<std::filesystem::path>& pages) {
    std::vector<BrokenLink> broken;
    std::map<std::filesystem::path, std::set<std::string>> anchorsOf;
    auto anchors = [&](const std::filesystem::path& page) -> const std::set<std::string>& {
        auto found = anchorsOf.find(page);
        if (found == anchorsOf.end()) found = anchorsOf.emplace(page, Anchors(ReadFile(page))).first;
        return found->second;
    };
    for (const auto& page : pages) {
        for (const Link& link : RelativeLinks(ReadFile(page))) {
            const auto hash = link.target.find('#');
            const std::string file = link.target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? std::string() : link.target.substr(hash + 1);
            const std::filesystem::path target = file.empty() ? page : page.parent_path() / file;
            std::error_code error;
            if (!std::filesystem::exists(target, error)) {
                broken.push_back({page, link, "no such file or folder"});
                continue;
            }
            if (hash == std::string::npos) continue;
            if (target.extension() != ".md") {
                broken.push_back({page, link, "an anchor into a page that is not Markdown"});
                continue;
            }
            if (!anchors(std::filesystem::weakly_canonical(target)).count(anchor))
                broken.push_back({page, link, "no heading with the anchor #" + anchor});
        }
    }
    return broken;
}

}  // namespace docs
