// The close-request objects the main application creates and watches: the
// mailslot, its wake-up event and the keep-running word.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/owned_handle.h"

namespace standin {

class Channels {
public:
    Channels();
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;
    ~Channels();

    // The security descriptor given to every object, as text for the log.
    const std::string& SecurityText() const { return sddl_; }

    // Each returns 0 or the platform's error code.
    DWORD CreateMailslot(unsigned maxMessage);
    DWORD CreateWakeEvent();
    DWORD CreateKeepRunningMapping(unsigned size);

    HANDLE WakeEvent() const { return event_.get(); }
    std::vector<std::vector<std::uint8_t>> ReadMessages();
    bool KeepRunningCleared() const;
    std::vector<std::uint8_t> MappingBytes(std::size_t count) const;

private:
    SECURITY_ATTRIBUTES Attributes() const;

    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    std::string sddl_;
    common::OwnedFile mailslot_;
    common::OwnedHandle event_;
    common::OwnedHandle mapping_;
    void* view_ = nullptr;
    unsigned viewSize_ = 0;
};

}  // namespace standin
