// What the tests run on.
#pragma once

namespace e2e {

// True under Wine, where a few things differ from Windows (see the README).
bool RunningUnderWine();

}  // namespace e2e
