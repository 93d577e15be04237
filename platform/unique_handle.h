// One owner per handle: closed when the owner goes out of scope, moved, never copied.
#pragma once

#include <utility>

#include "platform/os.h"

namespace os {

template <typename T, auto Close, T (*Empty)()>
class UniqueHandle {
public:
    UniqueHandle() noexcept : value_(Empty()) {}
    explicit UniqueHandle(T value) noexcept : value_(value) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Empty(); }

    // For out-parameters: closes what is held and hands out the slot.
    T* put() noexcept {
        reset();
        return &value_;
    }
    T release() noexcept { return std::exchange(value_, Empty()); }
    void reset(T value = Empty()) noexcept {
        T old = std::exchange(value_, value);
        if (old != Empty()) Close(old);  // closing is best effort; nothing to do on failure
    }

private:
    T value_;
};

template <typename T>
constexpr T NullValue() { return nullptr; }

using UniqueKey = UniqueHandle<Key, &RegCloseKey, &NullValue<Key>>;
using UniqueHandleOrNull = UniqueHandle<Handle, &CloseHandle, &NullValue<Handle>>;
using UniqueEvent = UniqueHandleOrNull;
using UniqueMapping = UniqueHandleOrNull;
using UniqueMutex = UniqueHandleOrNull;
using UniqueProcess = UniqueHandleOrNull;
using UniqueThread = UniqueHandleOrNull;
using UniqueToken = UniqueHandleOrNull;  // an access token is a kernel object
using UniqueFile = UniqueHandle<Handle, &CloseHandle, &InvalidHandle>;
using UniqueFind = UniqueHandle<Handle, &FindClose, &InvalidHandle>;
using UniqueScHandle = UniqueHandle<ScHandle, &CloseServiceHandle, &NullValue<ScHandle>>;

// A mutex the holder owns: given back before its handle is closed, so the next run finds
// it free rather than abandoned.
inline Bool ReleaseAndClose(Handle mutex) {
    ReleaseMutex(mutex);  // best effort, as any close
    return CloseHandle(mutex);
}
using OwnedMutex = UniqueHandle<Handle, &ReleaseAndClose, &NullValue<Handle>>;

// A private namespace the holder created or opened: closed, not destroyed, so that the
// system ends it as the documentation says (with its creator's handle).
inline Bool CloseNamespace(Handle handle) { return ClosePrivateNamespace(handle, 0); }
using UniqueNamespace = UniqueHandle<Handle, &CloseNamespace, &NullValue<Handle>>;
inline Bool DeleteBoundary(Handle boundary) {
    DeleteBoundaryDescriptor(boundary);
    return kTrue;
}
using UniqueBoundary = UniqueHandle<Handle, &DeleteBoundary, &NullValue<Handle>>;

inline Bool UnmapView(void* view) { return UnmapViewOfFile(view); }
using UniqueView = UniqueHandle<void*, &UnmapView, &NullValue<void*>>;

// The taskbar's list of buttons, a COM object: its one reference released.
using UniqueTaskbarList = UniqueHandle<TaskbarList3, &ITaskbarList3_Release, &NullValue<TaskbarList3>>;

// Memory the system handed out from the local heap (a security descriptor made from text).
using UniqueLocalMemory = UniqueHandle<void*, &LocalFree, &NullValue<void*>>;

// A user's environment block (CreateEnvironmentBlock), and a text the session API
// handed out (WTSQuerySessionInformationW).
using UniqueEnvironmentBlock = UniqueHandle<void*, &DestroyEnvironmentBlock, &NullValue<void*>>;
inline void FreeSessionText(Char* text) { WTSFreeMemory(text); }
using UniqueSessionText = UniqueHandle<Char*, &FreeSessionText, &NullValue<Char*>>;

}  // namespace os
