#include "Updater/framework/afx_format.h"

#include <string>

namespace {

os::String Decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return os::String(digits.begin(), digits.end());
}

}  // namespace

os::String AfxFormat(std::u16string_view format, std::initializer_list<AfxFormatArg> args) {
    os::String out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const os::Char c = format[i];
        if (c != u'%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const os::Char kind = format[i + 1];
        if (kind == u'%') {
            out += u'%';
            ++i;
        } else if (kind == u'd' && next != args.end() && std::holds_alternative<std::int64_t>(*next)) {
            out += Decimal(std::get<std::int64_t>(*next++));
            ++i;
        } else if (kind == u's' && next != args.end() && std::holds_alternative<os::String>(*next)) {
            out += std::get<os::String>(*next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
