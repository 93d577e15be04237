#include "updater/update_log.h"

#include <windows.h>
#include <shlobj.h>

#include "support/files.h"

namespace e2e {

std::wstring UpdateLogFolder() {
    PWSTR found = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &found);
    std::wstring folder = SUCCEEDED(result) && found ? found : L"";
    ::CoTaskMemFree(found);
    if (folder.empty()) return folder;
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"Nalvern Software\\Tarn Vosk\\Logs\\";
}

std::set<std::wstring> UpdateLogNames() {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW((UpdateLogFolder() + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // The newest run's copy under its fixed name is not a run's own log.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::wstring(data.cFileName) != L"updater-latest.log")
            names.insert(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

std::vector<std::string> ReadUpdateLog(const std::wstring& name) {
    std::vector<std::string> lines;
    const auto content = ReadWholeFile(UpdateLogFolder() + name);
    if (!content) return lines;
    for (std::size_t at = 0; at < content->size();) {
        const std::size_t end = content->find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(content->substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(content->substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace e2e
