// RAII owners for the handles the end-to-end helpers open.
#pragma once

#include <windows.h>

#include <utility>

namespace e2e {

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
using OwnedScHandle = Owned<SC_HANDLE, &::CloseServiceHandle>;

}  // namespace e2e
