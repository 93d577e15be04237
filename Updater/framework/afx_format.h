// printf-style formatting into os::String: %d takes a number, %s a text, %% is a
// percent sign. A directive without a matching argument is left as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "platform/os_types.h"

using AfxFormatArg = std::variant<std::int64_t, os::String>;

os::String AfxFormat(std::u16string_view format, std::initializer_list<AfxFormatArg> args);
