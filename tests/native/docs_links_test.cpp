// README.md and docs/ are joined by relative links; a guide renamed, a heading
// reworded or a file moved must not leave a reader at a link that leads nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "markdown_links.h"

namespace {

namespace fs = std::filesystem;

TEST(DocsAnchors, FollowGitHubsRule) {
    const struct {
        const char* heading;
        const char* anchor;
    } cases[] = {
        {"Where Wine differs from Windows", "where-wine-differs-from-windows"},
        {"Installing the service", "installing-the-service"},
        {"`sc create` and `sc.exe`", "sc-create-and-scexe"},
        {"Intune (Win32 app)", "intune-win32-app"},
        {"Exit code 4: the application did not come back", "exit-code-4-the-application-did-not-come-back"},
        {"A scheduled task (and tools that start a program as SYSTEM)",
         "a-scheduled-task-and-tools-that-start-a-program-as-system"},
        {"  Rights and the restart  ", "rights-and-the-restart"},
        {"update_log_lines.cpp, word for word", "update_log_linescpp-word-for-word"},
        {"1618 - another update", "1618---another-update"},
    };
    for (const auto& c : cases) EXPECT_EQ(docs::HeadingAnchor(c.heading), c.anchor) << c.heading;
}

TEST(DocsAnchors, NumberRepeatsAndSkipCode) {
    const auto anchors = docs::Anchors(
        "# Guide\n"
        "## Steps\n"
        "### Steps ###\n"
        "#### Steps\n"
        "```powershell\n"
        "# a comment, not a heading\n"
        "```\n"
        "\n"
        "    # indented code, not a heading\n"
        "#not a heading either\n");
    EXPECT_EQ(anchors, (std::set<std::string>{"guide", "steps", "steps-1", "steps-2"}));
}

TEST(DocsLinks, AreTakenFromProseOnly) {
    const auto links = docs::RelativeLinks(
        "See [the guide](docs/updater.md#steps) and ![picture](docs/updater-dialog.png).\n"
        "Not `[code](nowhere.md)`, not [the web](https://example.com/a.md), [mail](mailto:x@example.com).\n"
        "\n"
        "    [indented code](nowhere.md)\n"
        "\n"
        "```\n"
        "[fenced code](nowhere.md)\n"
        "```\n"
        "[Up](#guide) and [with a title](release.md \"Release\") and [angled](<a b.md>)\n");
    std::vector<std::string> targets;
    for (const auto& link : links) targets.push_back(std::to_string(link.line) + " " + link.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"1 docs/updater.md#steps", "1 docs/updater-dialog.png", "9 #guide",
                                                 "9 release.md", "9 a b.md"}));
}

// A small tree: one page with a link of every kind, good and broken.
class DocsTree : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("docs-links-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "docs");
        Write("docs/guide.md", "# Guide\n## Steps\n## Steps\n");
        Write("docs/picture.png", "");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& name, const std::string& text) const { std::ofstream(root_ / name) << text; }

    fs::path root_;
};

TEST_F(DocsTree, BrokenLinksNameEachLinkThatLeadsNowhere) {
    Write("README.md",
          "# Front\n"
          "[good](docs/guide.md) [good](docs/guide.md#steps-1) [good](docs/picture.png) [good](docs/) [good](#front)\n"
          "[moved](docs/gone.md)\n"
          "[reworded](docs/guide.md#step)\n"
          "[own heading](#back)\n"
          "[into a picture](docs/picture.png#top)\n");
    std::vector<std::string> found;
    for (const auto& b : docs::BrokenLinks({root_ / "README.md"}))
        found.push_back(std::to_string(b.link.line) + " " + b.link.target + ": " + b.why);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "3 docs/gone.md: no such file or folder",
                         "4 docs/guide.md#step: no heading with the anchor #step",
                         "5 #back: no heading with the anchor #back",
                         "6 docs/picture.png#top: an anchor into a page that is not Markdown",
                     }));
}

TEST_F(DocsTree, LinksFromAGuideAreTakenFromItsOwnFolder) {
    Write("docs/other.md", "[back](../README.md) [sibling](guide.md#guide) [wrong](docs/guide.md)\n");
    Write("README.md", "# Front\n");
    std::vector<std::string> found;
    for (const auto& b : docs::BrokenLinks({root_ / "docs/other.md"})) found.push_back(b.link.target);
    EXPECT_EQ(found, (std::vector<std::string>{"docs/guide.md"}));
}

// The repository's own pages: the front page and every guide.
TEST(DocsLinks, EveryRelativeLinkOfTheReadmeAndTheGuidesResolves) {
    const fs::path source(TV_SOURCE_DIR);
    std::vector<fs::path> pages{source / "README.md"};
    for (const auto& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    ASSERT_TRUE(fs::exists(source / "README.md"));

    std::ifstream readme(source / "README.md");
    const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(docs::RelativeLinks(text).empty()) << "the front page links to no guide";

    for (const auto& b : docs::BrokenLinks(pages))
        ADD_FAILURE() << fs::relative(b.page, source).string() << ":" << b.link.line << ": " << b.link.target << ": "
                      << b.why;
}

}  // namespace
