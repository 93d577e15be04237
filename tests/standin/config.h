// The stand-in's behaviour, read from its configuration file.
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
    unsigned closeAfter = 1;
    bool ignoreClose = false;
    unsigned exitAfterMs = 0;
    unsigned exitCode = 0;
    std::vector<std::wstring> holdFiles;
    unsigned holdFileMs = 0;
};

// A missing file gives the defaults; unknown keys are ignored.
Config ReadConfig(const std::wstring& path);

}  // namespace standin
