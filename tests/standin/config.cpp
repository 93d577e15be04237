#include "config.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "common/owned_handle.h"
#include "common/text.h"

namespace standin {
namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

unsigned Number(const std::string& text) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)); }

std::string Flag(bool on) { return on ? "1" : "0"; }

std::string ReadAll(const std::wstring& path) {
    common::OwnedFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    if (!file) return text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
    return text;
}

}  // namespace

Config ReadConfig(const std::wstring& path) {
    Config config;
    std::istringstream in(ReadAll(path));
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "mailslot") config.mailslot = Number(value) != 0;
        else if (key == "event") config.event = Number(value) != 0;
        else if (key == "mapping") config.mapping = Number(value) != 0;
        else if (key == "max_message") config.maxMessage = Number(value);
        else if (key == "mapping_size") config.mappingSize = Number(value);
        else if (key == "channels_after_ms") config.channelsAfterMs = Number(value);
        else if (key == "close_after") config.closeAfter = Number(value);
        else if (key == "ignore_close") config.ignoreClose = Number(value) != 0;
        else if (key == "close_delay_ms") config.closeDelayMs = Number(value);
        else if (key == "exit_after_ms") config.exitAfterMs = Number(value);
        else if (key == "exit_code") config.exitCode = Number(value);
        else if (key == "hold_file") config.holdFiles.push_back(value);
        else if (key == "hold_file_ms") config.holdFileMs = Number(value);
    }
    return config;
}

std::string ConfigText(const Config& config) {
    std::ostringstream text;
    text << "mailslot=" << Flag(config.mailslot) << "\n"
         << "event=" << Flag(config.event) << "\n"
         << "mapping=" << Flag(config.mapping) << "\n"
         << "max_message=" << config.maxMessage << "\n"
         << "mapping_size=" << config.mappingSize << "\n"
         << "channels_after_ms=" << config.channelsAfterMs << "\n"
         << "close_after=" << config.closeAfter << "\n"
         << "ignore_close=" << Flag(config.ignoreClose) << "\n"
         << "close_delay_ms=" << config.closeDelayMs << "\n"
         << "exit_after_ms=" << config.exitAfterMs << "\n"
         << "exit_code=" << config.exitCode << "\n"
         << "hold_file_ms=" << config.holdFileMs << "\n";
    for (const auto& path : config.holdFiles) text << "hold_file=" << path << "\n";
    return text.str();
}

}  // namespace standin
