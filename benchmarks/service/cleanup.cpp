#include "cleanup.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/owned_handle.h"
#include "installed_service.h"
#include "support/standin.h"

namespace bench {
namespace {

// The process's own image path, to tell our stand-in from a process that took over its id.
std::wstring ImagePath(HANDLE process) {
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
    return std::wstring(path.data(), size);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool CleanUp(const std::wstring& folder) {
    bool clean = true;
    if (const DWORD error = RemoveLeftoverService()) {
        std::fprintf(stderr, "service bench: the service could not be removed, error %lu\n",
                     static_cast<unsigned long>(error));
        clean = false;
    }
    const std::wstring standin = folder + L"TarnVosk.exe";
    for (const auto& run : e2e::ReadStandinLog(folder)) {
        common::OwnedHandle process(
            ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, run.pid));
        if (!process || ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;
        if (!SamePath(ImagePath(process.get()), standin)) continue;
        std::fprintf(stderr, "service bench: ending the stand-in %lu left running\n", static_cast<unsigned long>(run.pid));
        if (!::TerminateProcess(process.get(), 99) || ::WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0)
            clean = false;
    }
    return clean;
}

}  // namespace bench
