#include "main_application/behaviour.h"

#include <algorithm>

namespace main_app {

const char* Name(ClosedBy closedBy) {
    switch (closedBy) {
        case ClosedBy::Mailslot: return "mailslot";
        case ClosedBy::Mapping: return "mapping";
        case ClosedBy::Timer: return "timer";
        case ClosedBy::Nothing: break;
    }
    return "";
}

ClosedBy WhatEndsIt(const Behaviour& behaviour, const Seen& seen) {
    if (!behaviour.ignoreClose && behaviour.closeAfter && seen.closeMessages >= behaviour.closeAfter)
        return ClosedBy::Mailslot;
    if (!behaviour.ignoreClose && seen.keepRunningCleared) return ClosedBy::Mapping;
    if (behaviour.exitAfterMs && seen.elapsedMs >= behaviour.exitAfterMs) return ClosedBy::Timer;
    return ClosedBy::Nothing;
}

bool IsCloseMessage(const std::vector<std::uint8_t>& message) {
    static const std::uint8_t kClose[12] = {0x63, 0, 0x6C, 0, 0x6F, 0, 0x73, 0, 0x65, 0, 0, 0};
    return message.size() == sizeof kClose && std::equal(message.begin(), message.end(), kClose);
}

std::vector<std::uint8_t> InitialMapping(unsigned size) {
    std::vector<std::uint8_t> bytes(size, kMappingPattern);
    if (size >= 4) {
        bytes[0] = 1;  // little-endian 1
        bytes[1] = bytes[2] = bytes[3] = 0;
    }
    return bytes;
}

bool HeldFilesReleased(const Behaviour& behaviour, std::uint64_t elapsedMs) {
    return behaviour.holdFileMs && elapsedMs >= behaviour.holdFileMs;
}

}  // namespace main_app
