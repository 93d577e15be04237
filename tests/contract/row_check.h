// Checks one contract row's answer against what this build must see: Windows' answer
// in the simulation, Wine's where the row says Wine differs. Shared by every contract table.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/contract/contract.h"

namespace contract {

// A result whose last error does not matter (success, where the call sets none).
inline Outcome Returns(long long result) { return Outcome{result, 0, false}; }
// A result with the last error the call leaves.
inline Outcome Fails(long long result, os::Dword error) { return Outcome{result, error, true}; }

// Against an outcome already chosen for this build (Expected() of the row's columns).
inline void ExpectOutcome(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.result, want.result) << "the call's result";
    if (want.checkLastError) {
        EXPECT_EQ(got.lastError, want.lastError) << "the last error after the call";
    }
}

// A text column that Wine cannot show (no set order, for one): not compared under Wine.
inline constexpr const char* kNotShownUnderWine = "(not shown under Wine)";

// Text a call handed back or an effect read afterwards: the Windows column, or under
// Wine the row's own text where it differs and gives one (null: as on Windows).
inline const char* ExpectedText(const char* onWindows, const WineDiffers& wine, const char* underWine) {
    return (kRealPlatform && wine.differs && underWine) ? underWine : onWindows;
}

inline void ExpectOutcome(const Outcome& got, const Outcome& onWindows, const WineDiffers& wine) {
    const Outcome& want = Expected(onWindows, wine);
    const std::string where = kRealPlatform && wine.differs
                                  ? std::string("Wine's answer (Windows: ") + std::to_string(onWindows.result) + "/" +
                                        std::to_string(onWindows.lastError) + ", " + wine.windowsReference + ")"
                                  : std::string("Windows' answer");
    EXPECT_EQ(got.result, want.result) << "result; expected " << where;
    if (want.checkLastError) {
        EXPECT_EQ(got.lastError, want.lastError) << "last error; expected " << where;
    }
}

inline void ExpectText(const std::string& got, const char* onWindows, const WineDiffers& wine, const char* underWine,
                       const char* what) {
    const char* want = ExpectedText(onWindows, wine, underWine);
    if (kRealPlatform && want == kNotShownUnderWine) return;
    EXPECT_EQ(got, want) << what;
}

// A row whose arrangement, call and effects work on one fresh scene of its area.
template <class Scene>
struct SceneRow {
    const char* name;
    void (*arrange)(Scene&);
    Outcome (*call)(Scene&);
    Outcome windows;
    void (*effect)(Scene&) = nullptr;
    WineDiffers wine{};
    void (*effectUnderWine)(Scene&) = nullptr;  // where Wine's effect differs from Windows'
};

// Failures name the row, not its bytes.
template <class Scene>
void PrintTo(const SceneRow<Scene>& row, std::ostream* out) {
    *out << row.name;
}

// Arranges a fresh scene, makes the call, and checks its outcome and effect for this build.
template <class Scene>
void RunSceneRow(const SceneRow<Scene>& row) {
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(row.arrange(scene));
    ExpectOutcome(row.call(scene), Expected(row.windows, row.wine));
    auto* effect = (kRealPlatform && row.effectUnderWine) ? row.effectUnderWine : row.effect;
    if (effect) effect(scene);
}

}  // namespace contract
