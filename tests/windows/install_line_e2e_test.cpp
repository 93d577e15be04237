// The README's "sc create" line, taken from the README as it stands and run through
// cmd, stores a service path that keeps its quotes: an unquoted path with spaces
// lets Windows try "C:\Program.exe" first.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/names.h"
#include "support/process.h"
#include "support/services.h"

namespace {

using std::chrono::seconds;

const std::wstring kQuotedPath = L"\"C:\\Program Files\\Tarn Vosk\\TarnVoskService.exe\"";

// The README as Wine sees the build's source tree: through drive Z:, the host's root.
std::wstring ReadmePath() {
    std::wstring path = L"Z:";
    for (const char c : std::string(TV_README_PATH)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

// The README's lines that start, once indented as code, with `prefix`.
std::vector<std::string> ReadmeLinesStartingWith(const std::string& prefix) {
    std::ifstream readme(ReadmePath().c_str());
    std::vector<std::string> found;
    for (std::string line; std::getline(readme, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, prefix.size(), prefix) == 0)
            found.push_back(line.substr(start));
    }
    return found;
}

std::optional<std::wstring> StoredBinaryPath(const std::wstring& name) {
    e2e::OwnedScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return std::nullopt;
    e2e::OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
    if (!service) return std::nullopt;
    DWORD needed = 0;
    ::QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<std::uint8_t> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!::QueryServiceConfigW(service.get(), config, needed, &needed)) return std::nullopt;
    return std::wstring(config->lpBinaryPathName ? config->lpBinaryPathName : L"");
}

// No service of that name before the test or after it, whatever the test met: a
// service left over by an earlier failed run is removed first.
class NoServiceNamed {
public:
    explicit NoServiceNamed(std::wstring name) : name_(std::move(name)) { Remove(); }
    ~NoServiceNamed() { Remove(); }
    NoServiceNamed(const NoServiceNamed&) = delete;
    NoServiceNamed& operator=(const NoServiceNamed&) = delete;

private:
    void Remove() const {
        const DWORD error = e2e::RemoveService(name_, seconds(60));
        EXPECT_TRUE(error == 0 || error == ERROR_SERVICE_DOES_NOT_EXIST) << "error " << error;
    }
    std::wstring name_;
};

TEST(InstallLine, StoresTheServicePathWithItsQuotes) {
    const auto lines = ReadmeLinesStartingWith("sc create ");
    ASSERT_EQ(lines.size(), 1u) << "one sc create line in " << TV_README_PATH;
    const std::wstring line(lines[0].begin(), lines[0].end());
    NoServiceNamed clean(e2e::kServiceName);

    const auto run = e2e::RunProcess(L"cmd.exe /c " + line, {}, seconds(60));
    ASSERT_EQ(run.error, 0u);
    ASSERT_TRUE(run.exitCode) << "cmd did not end";

    const auto stored = StoredBinaryPath(e2e::kServiceName);
    ASSERT_TRUE(stored) << "no service " << lines[0];
    EXPECT_EQ(*stored, kQuotedPath);
}

}  // namespace
