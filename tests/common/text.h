// Conversions between the UTF-8 of logs and configuration files and Windows' UTF-16.
#pragma once

#include <string>

namespace common {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace common
