// The framework layer on its own: formatting, message boxes, a dialog's message
// map and its default OK and Cancel handling.
#include <gtest/gtest.h>

#include "Updater/framework/afx_dialog.h"
#include "Updater/framework/afx_format.h"
#include "Updater/framework/afx_message_box.h"
#include "Updater/framework/afx_win_app.h"
#include "platform/os.h"
#include "sim_fixture.h"


namespace {

TEST(AfxFormat, FillsNumbersAndTextsInOrder) {
    EXPECT_EQ(AfxFormat(u"Updated %d of %d files.", {std::int64_t{11}, std::int64_t{12}}), u"Updated 11 of 12 files.");
    EXPECT_EQ(AfxFormat(u"Update of %s failed (%d)--x", {os::String(u"C:\\a b\\c.dll"), std::int64_t{32}}),
              u"Update of C:\\a b\\c.dll failed (32)--x");
    EXPECT_EQ(AfxFormat(u"100%% of %d", {std::int64_t{4294967295}}), u"100% of 4294967295");
    EXPECT_EQ(AfxFormat(u"Update of %s failed (%d)--x", {os::String(u"C:\\100%d\\%s%%\\a.dll"), std::int64_t{5}}),
              u"Update of C:\\100%d\\%s%%\\a.dll failed (5)--x")
        << "a text argument is shown as it is, never read as a format";
    EXPECT_EQ(AfxFormat(u"%d and %s", {std::int64_t{1}}), u"1 and %s") << "a missing argument leaves the directive";
    EXPECT_EQ(AfxFormat(u"%s", {std::int64_t{1}}), u"%s") << "a number is not shown as text";
}

struct NameCase {
    std::optional<os::String> modulePath;
    os::String name;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << sim::Narrow(c.modulePath.value_or(u"(none)")); }

class ProgramName : public SimTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProgramName, IsTheExecutablesFileNameWithoutExtension) {
    world().processes.modulePath = GetParam().modulePath;
    EXPECT_EQ(AfxProgramName(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramName,
                         ::testing::Values(NameCase{u"C:\\Package\\updater.exe", u"updater"},
                                           NameCase{u"C:\\v1.2\\Update.Tool.exe", u"Update.Tool"},
                                           NameCase{u"C:\\v1.2\\updater", u"updater"},
                                           NameCase{std::nullopt, u""},
                                           NameCase{u"C:\\" + os::String(300, u'x') + u".exe", u""}));

class Application : public CWinApp {
public:
    os::Bool InitInstance() override { return os::kFalse; }
};

TEST_F(SimTest, MessageBoxIsOkWithExclamationInTheProgramsName) {
    world().processes.modulePath = u"C:\\Package\\updater.exe";
    Application app;
    EXPECT_EQ(AfxMessageBox(u"Something.", 0, 0), os::kIdOk);
    EXPECT_EQ(AfxMessageBox(u"Asked.", 0x24 /* yes-no, question */, 0), os::kIdOk);
    const auto& boxes = world().desktop.messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Something.");
    EXPECT_EQ(boxes[0].caption, u"updater");
    EXPECT_EQ(boxes[0].type, 0x30u);
    EXPECT_EQ(boxes[0].owner, nullptr) << "no main window yet";
    EXPECT_EQ(boxes[1].type, 0x24u) << "a chosen type is kept";
}

// A dialog with a timer of its own, to watch the message map and the default handling,
// from a template of its own with a Cancel button.
constexpr unsigned kTickingTemplate = 7;

class FrameworkDialog : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        world().desktop.dialogTemplates.push_back({kTickingTemplate, u"Ticking", {{os::kIdCancel, u"Cancel", true}}});
    }
};

class TickingDialog : public CDialog {
public:
    TickingDialog() : CDialog(kTickingTemplate) {}
    std::vector<std::pair<sim::Millis, os::UintPtr>> ticks;
    bool initialised = false;

protected:
    os::Bool OnInitDialog() override {
        CDialog::OnInitDialog();
        initialised = m_hWnd != nullptr;
        SetTimer(7, 1000);
        return os::kTrue;
    }
    void OnTimer(os::UintPtr id) {
        ticks.emplace_back(sim::Now(), id);
        if (ticks.size() == 3) KillTimer(7);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickingDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(FrameworkDialog, MessageMapSendsTimerTicksToOnTimer) {
    TickingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(dialog.initialised);
    using Ticks = std::vector<std::pair<sim::Millis, os::UintPtr>>;
    EXPECT_EQ(dialog.ticks, (Ticks{{1000, 7}, {2000, 7}, {3000, 7}}));
    EXPECT_EQ(world().desktop.Last()->outcome, sim::Dialog::Outcome::LeftOpen) << "no timer, no input: still open";
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

struct EndCase {
    const char* name;
    sim::UserAction action;
    os::IntPtr result;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class DefaultHandling : public FrameworkDialog, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DefaultHandling, EndsTheDialogBetweenTicks) {
    world().desktop.actions = {{2500, GetParam().action}};
    TickingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), GetParam().result);
    const auto& shown = *world().desktop.Last();
    EXPECT_EQ(shown.outcome, sim::Dialog::Outcome::Ended);
    EXPECT_EQ(shown.closedAt, 2500u);
    EXPECT_EQ(dialog.ticks.size(), 2u) << "the tick due at 3000 never comes";
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultHandling,
                         ::testing::Values(EndCase{"cancel_button", sim::UserAction::PressCancel, os::kIdCancel},
                                           EndCase{"escape", sim::UserAction::Escape, os::kIdCancel},
                                           EndCase{"enter", sim::UserAction::Enter, os::kIdOk},
                                           EndCase{"close_box", sim::UserAction::CloseBox, os::kIdCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkDialog, DialogWithoutItsTemplateIsNotShown) {
    world().desktop.dialogTemplates.clear();
    TickingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.initialised);
}

// The process ends with the code ExitInstance gives, however InitInstance returned.
class CodedApplication : public CWinApp {
public:
    explicit CodedApplication(os::Bool init) : init_(init) {}
    os::Bool InitInstance() override { return init_; }
    int ExitInstance() override { return 7; }

private:
    os::Bool init_;
};

TEST(AfxWinMain, ReturnsTheCodeOfExitInstance) {
    {
        CodedApplication app(os::kFalse);
        EXPECT_EQ(AfxWinMain(), 7);
    }
    {
        CodedApplication app(os::kTrue);
        EXPECT_EQ(AfxWinMain(), 7);
    }
    {
        Application app;
        EXPECT_EQ(AfxWinMain(), 0) << "the framework's own ExitInstance";
    }
    EXPECT_EQ(AfxWinMain(), -1) << "no application object";
}

}  // namespace
