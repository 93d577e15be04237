// The shipped programs' resources as Windows reads them: the version resource
// through the version API, every field as the release states it and the numbers
// equal to the build's project version; and every other resource byte for byte
// as it was before the programs carried a version.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/text.h"
#include "release/resource_list.h"
#include "release/version_info.h"
#include "support/files.h"

namespace {

// The build's project version ("x.y.z"), given by CMake.
const std::wstring kProjectVersion = common::Widen(TV_PROJECT_VERSION);

struct Program {
    const wchar_t* file;
    const wchar_t* internalName;
    const wchar_t* description;
};

void PrintTo(const Program& program, std::ostream* out) { *out << common::Narrow(program.file); }

const Program kPrograms[] = {
    {L"TarnVoskService.exe", L"TarnVoskService", L"Tarn Vosk service host"},
    {L"updater.exe", L"updater", L"Tarn Vosk Update"},
};

// x, y, z of the project version; a missing part counts as 0.
std::vector<WORD> VersionParts() {
    std::vector<WORD> parts;
    std::wstring rest = kProjectVersion;
    while (!rest.empty() && parts.size() < 3) {
        const auto dot = rest.find(L'.');
        parts.push_back(static_cast<WORD>(std::stoul(rest.substr(0, dot))));
        rest = dot == std::wstring::npos ? L"" : rest.substr(dot + 1);
    }
    parts.resize(3, 0);
    return parts;
}

class VersionResource : public ::testing::TestWithParam<Program> {
protected:
    std::wstring Path() const { return e2e::BinFolder() + GetParam().file; }
};

TEST_P(VersionResource, FixedPartHoldsTheProjectVersionAsFileAndProductVersion) {
    DWORD error = 0;
    const auto info = e2e::ReadVersionInfo(Path(), error);
    ASSERT_TRUE(info) << "no version resource, error " << error;
    const auto& fixed = info->fixed;
    const auto v = VersionParts();
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwStrucVersion, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionMS, static_cast<DWORD>(MAKELONG(v[1], v[0])));
    EXPECT_EQ(fixed.dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, v[2])));
    EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
    EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
    EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u) << "no debug, pre-release, patched or private build";
    EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed.dwFileSubtype, static_cast<DWORD>(VFT2_UNKNOWN));
    EXPECT_EQ(fixed.dwFileDateMS, 0u) << "no build date inside";
    EXPECT_EQ(fixed.dwFileDateLS, 0u);
}

TEST_P(VersionResource, OneUsEnglishUnicodeStringTableWithEveryField) {
    DWORD error = 0;
    const auto info = e2e::ReadVersionInfo(Path(), error);
    ASSERT_TRUE(info) << "no version resource, error " << error;
    EXPECT_EQ(info->translations, (std::vector<std::pair<WORD, WORD>>{{0x0409, 1200}}));

    const std::wstring version = kProjectVersion + L".0";
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"CompanyName", L"Nalvern Software"},
        {L"ProductName", L"Tarn Vosk"},
        {L"FileDescription", GetParam().description},
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"InternalName", GetParam().internalName},
        {L"OriginalFilename", GetParam().file},
        {L"LegalCopyright", L"Copyright (C) 2026 Nalvern Software"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(e2e::ReadVersionString(Path(), L"040904B0", name), value) << common::Narrow(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, VersionResource, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.file[0] == L'u' ? "Updater" : "ServiceHost"); });

// Every resource but the version, as the programs carried them before they had
// one (sizes and hashes read from that build; each manifest's is its file's):
// the manifests, the updater's dialog template 102 and its icon group 128 with
// its six images. A deliberate change to one of them changes its line here.
struct Pinned {
    const wchar_t* file;
    std::vector<e2e::ResourceEntry> entries;
};

constexpr WORD kUsEnglish = 0x0409;

const std::vector<Pinned>& PinnedResources() {
    static const std::vector<Pinned> pinned = {
        {L"TarnVoskService.exe",
         {
             // service/TarnVoskService.exe.manifest
             {L"#24", L"#1", kUsEnglish, 370, "778e94f1a72d7345c1e4dea204a48afa97c779541b1c85f7e1fdb8c358b377ef"},
         }},
        {L"updater.exe",
         {
             // The six images of Updater/res/updater.ico: 16, 32, 48, 64, 128 and 256 pixels.
             {L"#3", L"#1", kUsEnglish, 1128, "42d3ba8c9ef8437d806048c80663e594fc54f9531acf80fc8e970a9d4fe7aa0c"},
             {L"#3", L"#2", kUsEnglish, 4264, "ff8887227333ed41f9a93630ccc408e7188cc6f103566044b5fd03d44546d0b7"},
             {L"#3", L"#3", kUsEnglish, 9640, "8e9dac6953511c05f58fbc7f7ce52f4d9e6393a000157b057f996fffccf0b3bb"},
             {L"#3", L"#4", kUsEnglish, 16936, "cb201ae6a0116522dd196ca091f2f623cc367f8ecdc6bfd7520d98c120da7e02"},
             {L"#3", L"#5", kUsEnglish, 67624, "68bbb4e3dfc25317a227c63eaca90d48f5bac9f26a3526dd8a1c61b942bb04d4"},
             {L"#3", L"#6", kUsEnglish, 10170, "aa79abbc213d6c187dbb1fbd8c7681fed1f29989f4931bf779519db01fac5177"},
             // IDD_UPDATER_DIALOG, with the progress bar below the status line
             {L"#5", L"#102", kUsEnglish, 276, "bf406ce5a47fb4ca9588ca1056a9a677dfc55b3e7c6a637cf1654d6c54b8057a"},
             // IDR_MAINFRAME, the group of the six images
             {L"#14", L"#128", kUsEnglish, 90, "13488e817352523c4d2dd9112e166e731295315bcbb45933d5bbe8bf2a010c73"},
             // Updater/res/updater.manifest
             {L"#24", L"#1", kUsEnglish, 772, "62c922459a525c741ec6e89c336dde5bdcecf202d888544d3bad71f815c1e08e"},
         }},
    };
    return pinned;
}

TEST(ShippedResources, AllButTheVersionAreByteForByteAsBefore) {
    for (const auto& program : PinnedResources()) {
        SCOPED_TRACE(common::Narrow(program.file));
        DWORD error = 0;
        const auto listed = e2e::ListResources(e2e::BinFolder() + program.file, error);
        ASSERT_EQ(error, 0u);
        std::vector<std::string> others;
        std::vector<std::string> versions;
        for (const auto& entry : listed) {
            if (entry.type == L"#16") versions.push_back(common::Narrow(entry.name) + " " + std::to_string(entry.language));
            else others.push_back(e2e::Describe(entry));
        }
        std::vector<std::string> expected;
        for (const auto& entry : program.entries) expected.push_back(e2e::Describe(entry));
        EXPECT_EQ(others, expected);
        EXPECT_EQ(versions, std::vector<std::string>{"#1 1033"}) << "one version resource, id 1, US English";
    }
}

}  // namespace
