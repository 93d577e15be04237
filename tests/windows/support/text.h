// Conversions between the UTF-8 of logs and configuration files and Windows' UTF-16.
#pragma once

#include <string>

namespace e2e {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace e2e
