// The named-objects table's arrangements on the real platform: the test process itself
// creates each object with the real calls and holds its creator's end, as the main
// application does.
#include <windows.h>

#include <sddl.h>

#include <cstring>

#include <string>

#include "common/owned_handle.h"
#include "support/files.h"
#include "support/process.h"
#include "tests/contract/named_objects_arrange.h"

namespace contract {
namespace {

const wchar_t* W(const os::String& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// A DACL without entries grants nobody anything. A mailslot's creator needs to read
// it, so that one lets everybody read and nobody write.
constexpr const wchar_t* kNobody = L"D:";
constexpr const wchar_t* kReadOnly = L"D:(A;;GR;;;WD)";

class Attributes {
public:
    Attributes(bool refused, const wchar_t* sddl) {
        if (refused) ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() {
        if (descriptor_) ::LocalFree(descriptor_);
    }
    SECURITY_ATTRIBUTES* get() {
        attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, descriptor_, FALSE};
        return descriptor_ ? &attributes_ : nullptr;
    }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

class RealNamedObjectArranger : public NamedObjectArranger {
public:
    ~RealNamedObjectArranger() override {
        if (view_) ::UnmapViewOfFile(view_);
    }

    os::Dword CreateMailslot(const os::String& name, os::Dword maxMessage, bool refused) override {
        Attributes attributes(refused, kReadOnly);
        slot_ = common::OwnedFile(::CreateMailslotW(W(name), maxMessage, 0, attributes.get()));
        return slot_ ? 0 : ::GetLastError();
    }
    os::Dword CreateEvent(const os::String& name, bool manualReset, bool refused) override {
        Attributes attributes(refused, kNobody);
        event_ = common::OwnedHandle(::CreateEventW(attributes.get(), manualReset, FALSE, W(name)));
        return event_ ? 0 : ::GetLastError();
    }
    os::Dword CreateMapping(const os::String& name, os::Dword size, std::uint32_t firstWord, bool refused) override {
        Attributes attributes(refused, kNobody);
        mapping_ = common::OwnedHandle(
            ::CreateFileMappingW(INVALID_HANDLE_VALUE, attributes.get(), PAGE_READWRITE, 0, size, W(name)));
        if (!mapping_) return ::GetLastError();
        view_ = ::MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
        if (!view_) return ::GetLastError();
        auto* bytes = static_cast<std::uint8_t*>(view_);
        std::memset(bytes, 0xAB, size);
        if (size >= 4) std::memcpy(bytes, &firstWord, 4);
        return 0;
    }

    // mutex_holder.exe makes the mutex, says so through an event, and waits to be ended.
    os::Dword HoldMutexElsewhere(const os::String& name, bool owned) override {
        const std::wstring ready = L"contract_mutex_holder_ready_" + std::to_wstring(::GetCurrentProcessId());
        common::OwnedHandle readyEvent(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
        if (!readyEvent) return ::GetLastError();
        const std::wstring line = e2e::Quoted(e2e::BinFolder() + L"mutex_holder.exe") + L" " + W(name) + L" " +
                                  ready + (owned ? L" owned" : L" free");
        auto started = e2e::StartProcess(line);
        if (!started.process) return started.error;
        holder_ = std::move(started.process);
        if (::WaitForSingleObject(readyEvent.get(), 30000) != WAIT_OBJECT_0) return ERROR_TIMEOUT;
        return 0;
    }
    os::Dword CreateRefusingMutex(const os::String& name) override {
        Attributes attributes(true, kNobody);
        refusing_ = common::OwnedHandle(::CreateMutexW(attributes.get(), FALSE, W(name)));
        return refusing_ ? 0 : ::GetLastError();
    }
    os::Dword CreateMutexWithDescriptor(const os::String& name, const os::String& sddl) override {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(W(sddl), SDDL_REVISION_1, &descriptor, nullptr))
            return ::GetLastError();
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        described_ = common::OwnedHandle(::CreateMutexW(&attributes, FALSE, W(name)));
        const DWORD error = described_ ? 0 : ::GetLastError();
        ::LocalFree(descriptor);
        return error;
    }
    os::Dword EndMutexHolder() override {
        if (!holder_) return ERROR_INVALID_HANDLE;
        holder_.Terminate(1);
        return holder_.WaitForExit(std::chrono::milliseconds(30000)) ? 0 : ERROR_TIMEOUT;
    }

    std::vector<Bytes> Messages() override {
        std::vector<Bytes> messages;
        Bytes buffer(65536);
        DWORD read = 0;
        while (slot_ && ::ReadFile(slot_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            messages.emplace_back(buffer.begin(), buffer.begin() + read);
        return messages;
    }
    bool EventSet() override { return event_ && ::WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    Bytes MappingBytes(std::size_t count) override {
        if (!view_) return {};
        const auto* bytes = static_cast<const std::uint8_t*>(view_);
        return Bytes(bytes, bytes + count);
    }

private:
    common::OwnedFile slot_;
    common::OwnedHandle event_;
    common::OwnedHandle mapping_;
    void* view_ = nullptr;
    common::OwnedHandle refusing_;
    common::OwnedHandle described_;
    e2e::RunningProcess holder_;
};

}  // namespace

std::unique_ptr<NamedObjectArranger> MakeNamedObjectArranger() { return std::make_unique<RealNamedObjectArranger>(); }

}  // namespace contract
