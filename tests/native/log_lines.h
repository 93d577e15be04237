// An update log read back as its lines.
#pragma once

#include <string>
#include <vector>

namespace log_lines {

// The lines of a log's content, CR LF taken off; a last line without it ends in
// "<no CR LF>", so that a line cut off shows.
inline std::vector<std::string> Split(const std::string& content) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = content.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(content.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(content.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace log_lines
