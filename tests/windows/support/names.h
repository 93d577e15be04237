// The product's names, one set for every end-to-end test and benchmark: the
// service, the registry keys and the values the programs read and write. Those
// both programs share come from shared/identifiers.h.
#pragma once

#include <string>

#include "shared/identifiers.h"

namespace e2e {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");
inline std::wstring WideName(const char16_t* name) { return std::wstring(reinterpret_cast<const wchar_t*>(name)); }

inline const std::wstring kServiceName = WideName(ids::kServiceName);
inline const std::wstring kMainExecutable = WideName(ids::kMainExecutable);
inline const std::wstring kProductKey = WideName(ids::kProductKey);
inline const std::wstring kInstallKey = WideName(ids::kInstallKey);
inline const std::wstring kInstallPathValue = WideName(ids::kInstallPathValue);
inline const std::wstring kRemotesKey = WideName(ids::kRemotesKey);

// The service host's own values in the product key.
inline const std::wstring kProgressValue = L"serviceProgress";
inline const std::wstring kPathValue = L"servicePath";

}  // namespace e2e
