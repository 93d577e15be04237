// Start-up and the dialog shell: interactive or unattended, the template, the
// icons, the status control and the form of the message boxes.
#include "updater_fixture.h"

namespace {

struct StationCase {
    const char* name;
    std::optional<os::Dword> flags;  // nullopt: the query fails
    bool unattended;
};
void PrintTo(const StationCase& c, std::ostream* out) { *out << c.name; }

class WindowStation : public UpdaterTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(WindowStation, DecidesUnattendedOperation) {
    world().desktop.stationFlags = GetParam().flags;
    world().registry.DeleteKey(ids::kInstallKey);  // refused at once: the message shows the mode
    RunUpdater();
    EXPECT_EQ(unattended_, GetParam().unattended);
    EXPECT_EQ(world().desktop.messageBoxes.size(), GetParam().unattended ? 0u : 1u);
    ASSERT_EQ(world().desktop.stationQueries.size(), 1u);
    EXPECT_EQ(world().desktop.stationQueries[0].index, 1);
    EXPECT_EQ(world().desktop.stationQueries[0].length, 12u);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowStation,
                         ::testing::Values(StationCase{"visible", os::kWsfVisible, false},
                                           StationCase{"visible_with_other_bits", 0xF1u, false},
                                           StationCase{"invisible", 0u, true},
                                           StationCase{"invisible_with_other_bits", 0xF0u, true},
                                           StationCase{"query_fails", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, DialogShowsTemplateIconsAndStatusLine) {
    RunUpdater();
    const auto& dialog = Dialog();
    EXPECT_EQ(dialog.templateId, updater_rc::kDialogId);
    EXPECT_EQ(dialog.parent, nullptr);
    EXPECT_EQ(world().desktop.iconsLoaded, std::vector<unsigned>{updater_rc::kIconIds[0]});

    // Big icon first, then small, both the loaded icon, before anything else is sent.
    ASSERT_EQ(dialog.sent.size(), 2u);
    const auto icon = static_cast<os::LParam>(0x70000 + updater_rc::kIconIds[0]);
    EXPECT_EQ(dialog.sent[0].message, os::kWmSetIcon);
    EXPECT_EQ(dialog.sent[0].wParam, os::kIconBig);
    EXPECT_EQ(dialog.sent[0].lParam, icon);
    EXPECT_EQ(dialog.sent[1].message, os::kWmSetIcon);
    EXPECT_EQ(dialog.sent[1].wParam, os::kIconSmall);
    EXPECT_EQ(dialog.sent[1].lParam, icon);

    // Every status text goes to the status line and nowhere else.
    ASSERT_FALSE(dialog.textChanges.empty());
    for (const auto& change : dialog.textChanges) EXPECT_EQ(change.controlId, support::kStatusControl);
    EXPECT_EQ(dialog.delivered.front().message, os::kWmInitDialog);
    EXPECT_EQ(dialog.outcome, sim::Dialog::Outcome::Ended);
}

TEST_F(UpdaterTest, MessageBoxesAreOwnedByTheDialogAndNamedAfterTheProgram) {
    world().processes.modulePath = u"D:\\Downloads\\TV Update\\Updater.exe";
    world().registry.DeleteKey(ids::kRemotesKey);
    RunUpdater();
    ASSERT_EQ(world().desktop.messageBoxes.size(), 1u);
    const auto& box = world().desktop.messageBoxes[0];
    EXPECT_EQ(box.caption, u"Updater");
    EXPECT_EQ(box.type, 0x30u) << "OK button, exclamation icon";
    EXPECT_EQ(box.owner, Dialog().hwnd);
}

}  // namespace
