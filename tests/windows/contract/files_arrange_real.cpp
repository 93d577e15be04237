// The file-system rows' arrangements on the real file system, in a scratch folder
// below the temporary folder; every set-up path is a "\\?\" path, which knows no limit.
#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "common/owned_handle.h"
#include "support/files.h"
#include "support/standin.h"
#include "tests/contract/files_arrange.h"

namespace contract {
namespace {

std::wstring Wide(const os::String& text) { return std::wstring(text.begin(), text.end()); }

// Everyone may do everything (inherited below), or everything but add entries here.
constexpr wchar_t kOpenAcl[] = L"D:(A;OICI;FA;;;WD)";
constexpr wchar_t kNoNewEntriesAcl[] = L"D:(D;;0x6;;;WD)(A;OICI;FA;;;WD)";

bool SetAcl(const std::wstring& folder, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const BOOL ok = ::SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    ::LocalFree(descriptor);
    return ok != FALSE;
}

class RealFilesArrange final : public FilesArrange {
public:
    RealFilesArrange() {
        const std::wstring folder = e2e::MakeScratchFolder(L"contract-files");
        root_ = os::String(folder.begin(), folder.end());
        wchar_t before[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, before);
        before_ = before;
        EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str())) << "error " << ::GetLastError();
    }
    ~RealFilesArrange() override {
        ::SetCurrentDirectoryW(before_.c_str());
        held_.clear();
        if (program_.process) {
            program_.process.Terminate();
            program_.process.WaitForExit(std::chrono::seconds(10));
        }
        for (const auto& folder : denied_) SetAcl(folder, kOpenAcl);
        EXPECT_EQ(e2e::RemoveFolder(Long(u"")), 0u);
    }

    const os::String& Root() const override { return root_; }

    void AddFolder(const os::String& path) override { MakeFolders(Long(path) + L"\\"); }

    void AddFile(const os::String& path, const std::string& content, os::Dword attributes) override {
        const std::wstring full = Long(path);
        MakeFolders(full.substr(0, full.find_last_of(L'\\') + 1));
        ASSERT_EQ(e2e::WriteWholeFile(full, content), 0u);
        if (attributes != os::kFileAttributeArchive) {
            ASSERT_TRUE(::SetFileAttributesW(full.c_str(), attributes)) << "error " << ::GetLastError();
        }
    }

    void HoldOpen(const os::String& path) override {
        common::OwnedFile file(
            ::CreateFileW(Long(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file) << "error " << ::GetLastError();
        held_.emplace(path, std::move(file));
    }

    void RunProgram(const os::String& folder) override {
        const std::wstring where = Wide(root_ + folder);
        MakeFolders(Long(folder));
        ASSERT_EQ(e2e::PlaceStandin(where), 0u);
        standin::Config config;
        config.mailslot = config.event = config.mapping = false;
        ASSERT_EQ(e2e::WriteStandinConfig(where, config), 0u);
        program_ = e2e::StartStandin(where);
        ASSERT_TRUE(program_.process) << "error " << program_.error;
    }

    void DenyCreate(const os::String& folder) override {
        AddFolder(folder);
        const std::wstring full = Wide(root_ + folder);
        ASSERT_TRUE(SetAcl(full, kNoNewEntriesAcl)) << "error " << ::GetLastError();
        denied_.push_back(full);
    }

    void AddStream(const os::String& path, const os::String& stream, const std::string& content) override {
        // Under Wine, which keeps no streams, this makes a file of that whole name beside the file.
        ASSERT_EQ(e2e::WriteWholeFile(Long(path) + L":" + Wide(stream), content), 0u);
    }
    std::optional<std::string> StreamContent(const os::String& path, const os::String& stream) const override {
        return e2e::ReadWholeFile(Long(path) + L":" + Wide(stream));
    }

    void AddJunction(const os::String& path, const os::String& target) override {
        const std::wstring link = Long(path);
        ASSERT_TRUE(::CreateDirectoryW(link.c_str(), nullptr)) << "error " << ::GetLastError();
        common::OwnedFile folder(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        ASSERT_TRUE(folder) << "error " << ::GetLastError();
        // A mount point's reparse data: the NT path of the target, then its printed form.
        const std::wstring substitute = L"\\??\\" + Wide(root_ + target);
        const std::wstring print = Wide(root_ + target);
        std::vector<BYTE> data(8 + 8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
        auto put16 = [&](std::size_t at, std::size_t value) {
            data[at] = static_cast<BYTE>(value & 0xFF);
            data[at + 1] = static_cast<BYTE>(value >> 8);
        };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(data.data(), &tag, sizeof tag);
        put16(4, data.size() - 8);                                           // ReparseDataLength
        put16(8, 0);                                                         // SubstituteNameOffset
        put16(10, substitute.size() * sizeof(wchar_t));                      // SubstituteNameLength
        put16(12, (substitute.size() + 1) * sizeof(wchar_t));                // PrintNameOffset
        put16(14, print.size() * sizeof(wchar_t));                           // PrintNameLength
        std::memcpy(data.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
        std::memcpy(data.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                    (print.size() + 1) * sizeof(wchar_t));
        DWORD returned = 0;
        // Wine 8 answers ERROR_NOT_SUPPORTED (50) and the folder stays a plain one: the
        // junction rows say what Wine shows then.
        if (!::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                               nullptr, 0, &returned, nullptr))
            ::GetLastError();
    }

    std::optional<std::string> Content(const os::String& path) const override {
        const auto held = held_.find(path);
        if (held == held_.end()) return e2e::ReadWholeFile(Long(path));
        // Held without sharing: only its own handle can read it.
        std::string bytes(4096, '\0');
        DWORD read = 0;
        ::SetFilePointer(held->second.get(), 0, nullptr, FILE_BEGIN);
        if (!::ReadFile(held->second.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
            return std::nullopt;
        bytes.resize(read);
        return bytes;
    }
    std::optional<os::Dword> Attributes(const os::String& path) const override {
        const DWORD attributes = ::GetFileAttributesW(Long(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
        return attributes;
    }

private:
    std::wstring Long(const os::String& path) const { return L"\\\\?\\" + Wide(root_ + path); }
    static void MakeFolders(const std::wstring& longPath) {
        // Every folder on the way below "\\?\C:\", one at a time.
        for (std::size_t at = longPath.find(L'\\', 7); at != std::wstring::npos; at = longPath.find(L'\\', at + 1))
            ::CreateDirectoryW(longPath.substr(0, at).c_str(), nullptr);
    }

    os::String root_;
    std::wstring before_;
    std::map<os::String, common::OwnedFile> held_;
    e2e::StartResult program_;
    std::vector<std::wstring> denied_;
};

}  // namespace

std::unique_ptr<FilesArrange> MakeFilesArrange() { return std::make_unique<RealFilesArrange>(); }

}  // namespace contract
