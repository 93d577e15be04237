// One owner for a handle of a test program (the stand-in, the end-to-end
// helpers), closed by `Close` when the owner goes.
#pragma once

#include <windows.h>

#include <utility>

namespace common {

template <typename T, BOOL(WINAPI* Close)(T)>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value == INVALID_HANDLE_VALUE ? nullptr : value) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = std::exchange(other.value_, nullptr);
        }
        return *this;
    }
    ~Owned() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    void reset() {
        if (value_) Close(std::exchange(value_, nullptr));
    }

private:
    T value_ = nullptr;
};

using OwnedHandle = Owned<HANDLE, &::CloseHandle>;

}  // namespace common
