// The real updater.exe copying a package of several thousand files under Wine: its
// progress bar, read from outside once a second as a person would watch it, rises and
// never falls, and stands at the package's total once the copy is over.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/files.h"
#include "support/wait.h"
#include "updater/dialog_probe.h"
#include "updater/update_scene.h"
#include "updater/x_display.h"

namespace {

using e2e::UpdateScene;
using std::chrono::milliseconds;

constexpr milliseconds kUpdateBound{240000};
constexpr milliseconds kAnswerBound{3000};  // the copy looks at its queue every quarter second
constexpr int kFolders = 80;
constexpr int kFilesPerFolder = 100;

// Where to save a picture of the dialog half-way through the copy (a Unix path), when
// one is asked for: the README's picture.
std::optional<std::string> PictureWanted() {
    wchar_t path[1024] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"TV_DIALOG_SCREENSHOT", path, 1024);
    if (n == 0 || n >= 1024 || !e2e::UnderWine()) return std::nullopt;
    return common::Narrow(std::wstring(path, n));
}

// kFolders x kFilesPerFolder small files below bulk\ of the package; 0 or the first error.
DWORD AddBulk(const std::wstring& package) {
    const std::string content(4096, 'p');
    if (!::CreateDirectoryW((package + L"bulk").c_str(), nullptr)) return ::GetLastError();
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::wstring dir = package + L"bulk\\" + std::to_wstring(folder) + L"\\";
        if (!::CreateDirectoryW(dir.c_str(), nullptr)) return ::GetLastError();
        for (int file = 0; file < kFilesPerFolder; ++file)
            if (DWORD e = e2e::WriteWholeFile(dir + L"f" + std::to_wstring(file) + L".dat", content)) return e;
    }
    return 0;
}

struct Sample {
    long long atMs;
    int position;
};

TEST(UpdaterProgressEndToEnd, BarReadFromOutsideOnceASecondNeverFallsAndEndsAtTheTotal) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    ASSERT_EQ(AddBulk(scene.Package()), 0u);
    const int total = static_cast<int>(e2e::PackageFilesCopied().size()) + kFolders * kFilesPerFolder;
    const auto picture = PictureWanted();
    if (picture) {
        ASSERT_EQ(e2e::PrepareForPicture(L"updater.exe"), 0u);
    }

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    ASSERT_TRUE(probe.WaitForStatus(L"[3] Updating files...", kUpdateBound)) << e2e::Timeline(probe);
    EXPECT_EQ(probe.ProgressPosition(kAnswerBound), 0) << "empty until the copy starts";

    const auto started = std::chrono::steady_clock::now();
    std::vector<Sample> samples;
    bool pictureTaken = false;
    auto restarting = [&] {
        const auto texts = probe.StatusTexts();
        return !texts.empty() && texts.back() == L"Re-starting application...";
    };
    while (!restarting() && updater.process.Running() && std::chrono::steady_clock::now() - started < kUpdateBound) {
        const auto position = probe.ProgressPosition(kAnswerBound);
        const long long at =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started).count();
        if (position) samples.push_back({at, *position});
        if (picture && !pictureTaken && position && *position > total / 4 && *position < total * 3 / 4) {
            EXPECT_EQ(e2e::CaptureWindow(probe.Dialog(), *picture), 0u) << "picture " << *picture;
            pictureTaken = true;
        }
        ::Sleep(1000);
    }
    ASSERT_TRUE(restarting()) << e2e::Timeline(probe);
    // The dialog waits a second before the restart, in its loop: it answers at once.
    const auto last = probe.ProgressPosition(kAnswerBound);
    const auto top = probe.ProgressTop(kAnswerBound);

    std::string seen;
    for (const auto& s : samples) seen += std::to_string(s.atMs) + " ms: " + std::to_string(s.position) + "\n";
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i].position, samples[i - 1].position) << "fell at sample " << i << "\n" << seen;
    int between = 0;
    for (const auto& s : samples) between += s.position > 0 && s.position < total;
    EXPECT_GE(between, 1) << "read moving while the files were copied\n" << seen;
    EXPECT_EQ(last, total) << seen;
    EXPECT_EQ(top, total) << "out of the files listed";
    if (picture) {
        EXPECT_TRUE(pictureTaken) << "no sample half-way through\n" << seen;
    }

    const auto exitCode = updater.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u);
    std::cout << "progress read once a second over " << samples.size() << " samples:\n" << seen;
}

}  // namespace
