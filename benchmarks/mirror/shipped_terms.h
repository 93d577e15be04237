// What the benchmarks of the shipped mirror share: a path in the platform's text, and
// the mirror's result as a benchmark's.
#pragma once

#include <cwchar>

#include "Updater/mirror_folder.h"
#include "copy_result.h"

namespace bench {

inline os::String Text(const wchar_t* text) {
    const auto* begin = reinterpret_cast<const os::Char*>(text);
    return os::String(begin, begin + std::wcslen(text));
}

inline CopyResult ResultOf(const updater::MirrorResult& mirrored, double seconds) {
    CopyResult result;
    result.seconds = seconds;
    result.filesTried = mirrored.tried;
    result.filesCopied = mirrored.copied;
    result.ok = mirrored.Complete();
    return result;
}

}  // namespace bench
