// Comparing a call's outcome with a row's, for the contract tables of processes,
// named objects and the service manager.
#pragma once

#include <gtest/gtest.h>

#include "tests/contract/contract.h"

namespace contract {

// A result whose last error does not matter (success, where the call sets none).
inline Outcome Returns(long long result) { return Outcome{result, 0, false}; }
// A result with the last error the call leaves.
inline Outcome Fails(long long result, os::Dword error) { return Outcome{result, error, true}; }

inline void ExpectOutcome(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.result, want.result) << "the call's result";
    if (want.checkLastError) {
        EXPECT_EQ(got.lastError, want.lastError) << "the last error after the call";
    }
}

}  // namespace contract
