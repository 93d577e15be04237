// Packages of many small files for the large-package benchmark: the same depth
// at every size (two folder levels below the top, 100 files to a folder), so that
// only the number of files and folders changes from one size to the next.
#pragma once

#include <string>

#include "package.h"

namespace bench {

// Writes `files` small files (256 bytes to 2 KiB) under `root` (created if missing).
// False on the first failure.
bool WriteManyFilesPackage(const std::wstring& root, DWORD files, PackageSummary* summary);

}  // namespace bench
