// What the main application does that the service host and the updater can see,
// described once. The simulated main application of the native tests
// (tests/native/support/sim_main_application.h) and the stand-in that runs as
// TarnVosk.exe under Wine (tests/standin/) both follow this description and
// these rules, so that the two cannot drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace main_app {

struct Behaviour {
    // The close-request channels it creates, named in shared/identifiers.h.
    bool mailslot = true;
    bool event = true;    // auto-reset: a sender sets it after its message
    bool mapping = true;  // the keep-running word: 1 while it may run
    unsigned maxMessage = 12;   // the mailslot's largest message in bytes, 0: any
    unsigned mappingSize = 16;  // bytes in the mapping
    unsigned channelsAfterMs = 0;  // creates its channels this long after its start; 0: as it starts
    unsigned closeAfter = 1;    // closes on the n-th close message; 0: never on messages
    bool ignoreClose = false;   // never closes on a request (message or word)
    unsigned closeDelayMs = 0;  // from the request that closes it to its exit
    unsigned exitAfterMs = 0;   // exits by itself this long after its start; 0: never
    unsigned exitCode = 0;      // whenever it exits by itself (on a request or its timer)
    // Files it opens without sharing while it runs (UTF-8; relative: to its own folder).
    std::vector<std::string> holdFiles;
    unsigned holdFileMs = 0;  // lets go of them this long after its start; 0: at its exit

    bool operator==(const Behaviour&) const = default;
};

enum class ClosedBy { Nothing, Mailslot, Mapping, Timer };
const char* Name(ClosedBy closedBy);  // "mailslot", "mapping", "timer"; "" for Nothing

// What it has seen since its start. Mailslot messages are read only when the
// event wakes it, so a message whose sender set no event is never seen.
struct Seen {
    unsigned closeMessages = 0;
    bool keepRunningCleared = false;
    std::uint64_t elapsedMs = 0;
};

// What ends it now, in this order: enough close messages, the cleared word, its
// timer; Nothing: it runs on.
ClosedBy WhatEndsIt(const Behaviour& behaviour, const Seen& seen);

// The close request's message: "close" in UTF-16 with its NUL, 12 bytes.
bool IsCloseMessage(const std::vector<std::uint8_t>& message);

// The mapping as it leaves it after creating it: the word 1 (where it fits), then
// a pattern, so that a write to anything but the word shows.
std::vector<std::uint8_t> InitialMapping(unsigned size);
inline constexpr std::uint8_t kMappingPattern = 0xAB;

// Whether it has let go of its held files by then.
bool HeldFilesReleased(const Behaviour& behaviour, std::uint64_t elapsedMs);

}  // namespace main_app
