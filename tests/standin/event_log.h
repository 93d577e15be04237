// The stand-in's log: one line per happening, appended whole, with its pid in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {

class EventLog {
public:
    explicit EventLog(std::wstring path);
    void Line(const std::string& key, const std::string& value = {}) const;

private:
    std::wstring path_;
};

std::string Hex(const std::uint8_t* bytes, std::size_t size);

}  // namespace standin
