// What the tests run on.
#pragma once

namespace e2e {

// True under Wine, where a few things differ from Windows (see docs/wine-differences.md).
bool RunningUnderWine();

}  // namespace e2e
