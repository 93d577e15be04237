// The benchmark's update package, generated: the same tree of names for every
// variant, with content (and small files' sizes) drawn from the variant, so an
// older copy has the package's names and other bytes.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

struct PackageSummary {
    DWORD folders = 0;  // below the root
    DWORD files = 0;
    ULONGLONG bytes = 0;
};

// Writes the tree under `root` (created if missing). False on the first failure.
bool WritePackage(const std::wstring& root, unsigned variant, PackageSummary* summary);

}  // namespace bench
