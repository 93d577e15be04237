// An update cut off in the middle of its copy, as when someone ends the updater from
// the task manager or the machine goes down, then repaired by running the same
// package again: what the installation looks like in between, and after the second run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/files.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"
#include "updater/dialog_probe.h"
#include "updater/update_scene.h"

namespace {

using Texts = std::vector<std::wstring>;
using e2e::UpdateScene;

constexpr std::chrono::milliseconds kUpdateBound{240000};
constexpr const wchar_t* kProductKey = L"SOFTWARE\\Nalvern Software\\Tarn Vosk";

// Added to the scene's package: a few large files, so that the copy lasts long enough to
// be cut in the middle of one, and a few hundred small ones in folders of their own.
struct AddedFile {
    std::wstring path;
    std::size_t size;
    bool large;
};

std::vector<AddedFile> AddedFiles() {
    std::vector<AddedFile> files;
    for (int i = 0; i < 3; ++i)
        files.push_back({L"data\\pack" + std::to_wstring(i) + L".pak", std::size_t(24 + 4 * i) << 20, true});
    for (int i = 0; i < 300; ++i)
        files.push_back({L"many\\f" + std::to_wstring(i % 10) + L"\\item" + std::to_wstring(i) + L".dat",
                         std::size_t(512 + 97 * i), false});
    return files;
}
const std::vector<std::wstring> kAddedFolders = {L"data", L"many"};

// Bytes that differ from file to file and from place to place in a file.
std::string ContentOf(const std::wstring& path, std::size_t size) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (const wchar_t c : path) state = (state ^ c) * 0x100000001B3ull;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        bytes[i] = static_cast<char>(state >> 56);
    }
    return bytes;
}

DWORD AddToPackage(const std::wstring& package) {
    for (const auto& folder : kAddedFolders)
        if (!::CreateDirectoryW((package + folder).c_str(), nullptr)) return ::GetLastError();
    for (int i = 0; i < 10; ++i)
        if (!::CreateDirectoryW((package + L"many\\f" + std::to_wstring(i)).c_str(), nullptr)) return ::GetLastError();
    for (const auto& file : AddedFiles())
        if (DWORD e = e2e::WriteWholeFile(package + file.path, ContentOf(file.path, file.size))) return e;
    return 0;
}

// Every file of the package the updater copies (paths relative to the package).
std::vector<std::wstring> FilesCopied() {
    std::vector<std::wstring> files = e2e::PackageFilesCopied();
    for (const auto& file : AddedFiles()) files.push_back(file.path);
    return files;
}

// The installation's copy of each copied file against the package's own, byte for byte:
// what `diff -r` shows for the files that are not skipped.
struct Comparison {
    std::vector<std::string> same, differing, missing;
};

Comparison Compare(const UpdateScene& scene) {
    Comparison result;
    for (const auto& file : FilesCopied()) {
        const auto installed = e2e::ReadWholeFile(scene.Installation() + file);
        auto& into = !installed ? result.missing
                     : installed == e2e::ReadWholeFile(scene.Package() + file) ? result.same
                                                                                : result.differing;
        into.push_back(common::Narrow(file));
    }
    return result;
}

std::optional<ULONGLONG> FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// A large file of the package while its copy is under way: its destination exists and
// holds at most half of it. Empty once none is.
std::optional<AddedFile> LargeFileHalfCopied(const UpdateScene& scene) {
    for (const auto& file : AddedFiles()) {
        if (!file.large) continue;
        const auto size = FileSize(scene.Installation() + file.path);
        if (size && *size > 0 && *size <= file.size / 2) return file;
    }
    return std::nullopt;
}

std::string Listed(const std::vector<std::string>& files) {
    std::string text;
    for (const auto& f : files) text += (text.empty() ? "" : ", ") + f;
    return text;
}

TEST(UpdaterInterrupted, AnUpdateEndedInTheMiddleOfALargeFileIsRepairedByRunningTheSamePackageAgain) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    ASSERT_EQ(AddToPackage(scene.Package()), 0u);
    ASSERT_EQ(scene.RunService(), "");

    // The first run, ended from outside while a large file is half copied.
    std::optional<AddedFile> cut;
    {
        auto updater = scene.StartUpdater();
        ASSERT_TRUE(updater.process) << "error " << updater.error;
        e2e::DialogProbe probe(updater.process.id());
        ASSERT_TRUE(e2e::WaitUntil(
            [&] {
                cut = LargeFileHalfCopied(scene);
                return cut.has_value() || !updater.process.Running();
            },
            kUpdateBound, std::chrono::milliseconds(1)));
        ASSERT_TRUE(cut) << "the updater ended before any large file was half copied\n" << e2e::Timeline(probe);
        updater.process.Terminate(99);
        ASSERT_EQ(updater.process.WaitForExit(e2e::kExitBound), 99u);
        EXPECT_EQ(probe.StatusTexts(), (Texts{L"Stopping service...", L"[4] Updating files..."}))
            << e2e::Timeline(probe);
        EXPECT_TRUE(e2e::WaitUntil([&] { return probe.Dialog() == nullptr; }, e2e::kExitBound))
            << "the dialog goes with its process";
    }

    // What a support engineer finds in between.
    const Comparison between = Compare(scene);
    EXPECT_FALSE(between.same.empty()) << "some files had been copied";
    EXPECT_FALSE(between.missing.empty() && between.differing.empty()) << "and some not";
    const auto cutSize = FileSize(scene.Installation() + cut->path);
    ASSERT_TRUE(cutSize);
    EXPECT_LT(*cutSize, cut->size) << common::Narrow(cut->path) << " is left cut short";
    std::printf("interrupted in %s at %llu of %zu bytes: %zu files in place, %zu differing (%s), %zu missing\n",
                common::Narrow(cut->path).c_str(), static_cast<unsigned long long>(*cutSize), cut->size,
                between.same.size(), between.differing.size(), Listed(between.differing).c_str(),
                between.missing.size());
    EXPECT_EQ(e2e::QueryServiceByName(e2e::kServiceName).value_or(SERVICE_STATUS{}).dwCurrentState,
              static_cast<DWORD>(SERVICE_STOPPED))
        << "the service stays stopped";
    EXPECT_EQ(e2e::ReadHklmDword(kProductKey, L"serviceProgress"), 1u) << "the service host ended its run";
    auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 1u) << "nothing was started again";
    EXPECT_TRUE(runs[0].exitCode.has_value()) << "the application was closed";
    EXPECT_EQ(runs[0].closedBy, "mailslot");

    // The same package again: nothing runs now, so the copy starts at once.
    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    const auto exitCode = updater.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(exitCode.has_value()) << "the updater should end by itself";
    EXPECT_EQ(*exitCode, 0u) << "every file copied and the application started";
    EXPECT_EQ(probe.StatusTexts(), (Texts{L"[3] Updating files...", L"Re-starting application..."}))
        << e2e::Timeline(probe);
    EXPECT_EQ(probe.MessageTexts(), Texts{});

    const Comparison after = Compare(scene);
    EXPECT_EQ(after.differing, std::vector<std::string>{});
    EXPECT_EQ(after.missing, std::vector<std::string>{});
    EXPECT_EQ(after.same.size(), FilesCopied().size());
    for (const auto& file : e2e::PackageFilesSkipped())
        EXPECT_FALSE(e2e::Exists(scene.Installation() + file)) << "copied: " << common::Narrow(file);

    ASSERT_TRUE(scene.WaitForRuns(2)) << "the application should have been started again";
    runs = scene.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].build, "next");
    EXPECT_EQ(runs[1].commandLine, e2e::ExpectedCommandLine(scene.Installation()));
}

}  // namespace
