#include "support/process.h"

#include <tlhelp32.h>

#include <vector>

namespace e2e {

RunningProcess& RunningProcess::operator=(RunningProcess&& other) noexcept {
    if (this != &other) {
        if (Running()) Terminate();
        process_ = std::move(other.process_);
        id_ = other.id_;
    }
    return *this;
}

RunningProcess::~RunningProcess() {
    if (Running()) Terminate();
}

bool RunningProcess::Running() const {
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> RunningProcess::WaitForExit(std::chrono::milliseconds bound) const {
    if (!process_) return std::nullopt;
    if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
    return code;
}

void RunningProcess::Terminate(UINT exitCode) const {
    if (!process_) return;
    ::TerminateProcess(process_.get(), exitCode);
    ::WaitForSingleObject(process_.get(), 10000);
}

StartResult StartProcess(const std::wstring& commandLine, const std::wstring& folder, DWORD creationFlags,
                         const std::wstring& desktop) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    std::vector<wchar_t> desktopName(desktop.begin(), desktop.end());
    desktopName.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop.empty() ? nullptr : desktopName.data();
    PROCESS_INFORMATION info{};
    StartResult result;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        result.error = ::GetLastError();
        return result;
    }
    common::OwnedHandle thread(info.hThread);
    result.process = RunningProcess(common::OwnedHandle(info.hProcess), info.dwProcessId);
    if (creationFlags & CREATE_SUSPENDED) result.thread = std::move(thread);  // for ResumeThread
    return result;
}

RunResult RunProcess(const std::wstring& commandLine, const std::wstring& folder, std::chrono::milliseconds bound) {
    StartResult started = StartProcess(commandLine, folder);
    RunResult result;
    result.error = started.error;
    if (started.process) result.exitCode = started.process.WaitForExit(bound);
    return result;
}

std::vector<DWORD> ProcessIdsNamed(const std::wstring& executable) {
    std::vector<DWORD> ids;
    common::OwnedFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        if (::lstrcmpiW(entry.szExeFile, executable.c_str()) == 0) ids.push_back(entry.th32ProcessID);
    return ids;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace e2e
