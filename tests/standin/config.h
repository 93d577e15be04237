// The stand-in's behaviour, as its configuration file gives it: read by the
// stand-in, written by the tests that drive it (the keys are in standin_protocol.h).
#pragma once

#include <string>
#include <vector>

namespace standin {

struct Config {
    bool mailslot = true;
    bool event = true;
    bool mapping = true;
    unsigned maxMessage = 12;
    unsigned mappingSize = 16;
    unsigned channelsAfterMs = 0;
    unsigned closeAfter = 1;
    bool ignoreClose = false;
    unsigned exitAfterMs = 0;
    unsigned exitCode = 0;
    std::vector<std::wstring> holdFiles;
    unsigned holdFileMs = 0;

    bool operator==(const Config&) const = default;
};

// A missing file gives the defaults; unknown keys are ignored.
Config ReadConfig(const std::wstring& path);
// The configuration file that gives `config`, every key written out.
std::string ConfigText(const Config& config);

}  // namespace standin
