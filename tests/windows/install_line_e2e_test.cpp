// The "sc create" line of the front page and of the service host's guide, taken from
// them as they stand and run through cmd, stores a service path that keeps its quotes
// (an unquoted path with spaces lets Windows try "C:\Program.exe" first) and a service
// that starts at boot.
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

// A page of the source tree as Wine sees it: through drive Z:, the host's root.
std::wstring SourcePath(const std::string& page) {
    std::wstring path = L"Z:";
    for (const char c : std::string(TV_SOURCE_DIR) + "/" + page) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

// The page's lines that start, once indented as code, with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& page, const std::string& prefix) {
    std::ifstream readme(SourcePath(page).c_str());
    std::vector<std::string> found;
    for (std::string line; std::getline(readme, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, prefix.size(), prefix) == 0)
            found.push_back(line.substr(start));
    }
    return found;
}

struct StoredConfig {
    std::wstring binaryPath;
    DWORD startType = 0;
};

std::optional<StoredConfig> StoredServiceConfig(const std::wstring& name) {
    e2e::OwnedScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return std::nullopt;
    e2e::OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
    if (!service) return std::nullopt;
    DWORD needed = 0;
    ::QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<std::uint8_t> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!::QueryServiceConfigW(service.get(), config, needed, &needed)) return std::nullopt;
    return StoredConfig{config->lpBinaryPathName ? config->lpBinaryPathName : L"", config->dwStartType};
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

// Both pages show the same line, once each, so a reader of either runs what is tested.
TEST(InstallLine, StoresTheServicePathWithItsQuotesAndStartsAtBoot) {
    const auto front = LinesStartingWith("README.md", "sc create ");
    const auto guide = LinesStartingWith("docs/service-host.md", "sc create ");
    ASSERT_EQ(front.size(), 1u) << "one sc create line in README.md";
    ASSERT_EQ(guide.size(), 1u) << "one sc create line in docs/service-host.md";
    ASSERT_EQ(front[0], guide[0]) << "README.md and docs/service-host.md show different lines";
    const std::wstring line(front[0].begin(), front[0].end());
    NoServiceNamed clean(e2e::kServiceName);

    const auto run = e2e::RunProcess(L"cmd.exe /c " + line, {}, seconds(60));
    ASSERT_EQ(run.error, 0u);
    ASSERT_TRUE(run.exitCode) << "cmd did not end";

    const auto stored = StoredServiceConfig(e2e::kServiceName);
    ASSERT_TRUE(stored) << "no service " << front[0];
    EXPECT_EQ(stored->binaryPath, kQuotedPath);
    EXPECT_EQ(stored->startType, static_cast<DWORD>(SERVICE_AUTO_START));
}

}  // namespace
