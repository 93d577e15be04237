// The named objects a close request goes through: the mailslot's client end and its
// message limit, the wake-up event, the keep-running mapping and its view; and the
// mutex that lets one update run at a time. One table, run against the simulation and
// against the real calls.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/row_check.h"
#include "tests/contract/named_objects_arrange.h"

namespace contract {
namespace {

const os::String kSlot = u"\\\\.\\mailslot\\contract_named_objects";
const os::String kSlotOtherCase = u"\\\\.\\MAILSLOT\\Contract_Named_Objects";
const os::String kEvent = u"Global\\contract_named_objects_event";
const os::String kMapping = u"Global\\contract_named_objects_map";
const os::String kMutex = u"Global\\contract_named_objects_mutex";
const os::String kPrefix = u"contract_named_objects_ns";
const os::String kMutexInNamespace = kPrefix + u"\\mutex";
// S-1-1-0 (Everyone), which every token holds enabled, and S-1-5-18 (SYSTEM), which the
// test's own does not, as the platform lays SIDs out.
constexpr os::Byte kEveryoneSid[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr os::Byte kSystemSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
// What a namespace row answers where no boundary descriptor can be made.
constexpr long long kNoBoundary = -1;

// "close" and its NUL in UTF-16LE, as the close request writes it.
const Bytes kClose = {0x63, 0x00, 0x6C, 0x00, 0x6F, 0x00, 0x73, 0x00, 0x65, 0x00, 0x00, 0x00};
constexpr std::uint8_t kPattern = 0xAB;

struct Scene {
    std::unique_ptr<NamedObjectArranger> arranger = MakeNamedObjectArranger();
    NamedObjectArranger& a = *arranger;
    os::UniqueFile slot;
    os::Handle closedSlot = os::InvalidHandle();
    os::Dword written = 12345;
    os::UniqueEvent event;
    os::Handle closedEvent = nullptr;
    os::UniqueMapping mapping;
    void* view = nullptr;
    os::UniqueMutex mutex;

    ~Scene() {
        if (view) os::UnmapViewOfFile(view);
    }

    // The calls as the close request makes them.
    Outcome OpenSlot(const os::String& name) {
        slot.reset(os::CreateFileW(name.c_str(), os::kGenericWrite, os::kFileShareRead, os::kOpenExisting,
                                   os::kFileAttributeNormal));
        return Outcome{slot.get() != os::InvalidHandle(), os::GetLastError()};
    }
    Outcome Write(os::Handle file, const Bytes& message) {
        const os::Bool ok = os::WriteFile(file, message.data(), static_cast<os::Dword>(message.size()), &written);
        return Outcome{ok, os::GetLastError()};
    }
    Outcome OpenEvent() {
        event.reset(os::OpenEventW(os::kEventAllAccess, os::kTrue, kEvent.c_str()));
        return Outcome{event.get() != nullptr, os::GetLastError()};
    }
    Outcome OpenMapping() {
        mapping.reset(os::OpenFileMappingW(os::kFileMapRead | os::kFileMapWrite, os::kFalse, kMapping.c_str()));
        return Outcome{mapping.get() != nullptr, os::GetLastError()};
    }
    Outcome MapView(std::size_t bytes) {
        view = os::MapViewOfFile(mapping.get(), os::kFileMapWrite, 0, 0, bytes);
        return Outcome{view != nullptr, os::GetLastError()};
    }
    // The close request's write: a zero into the first word only.
    void ClearWord() {
        const std::uint32_t zero = 0;
        std::memcpy(view, &zero, sizeof zero);
    }
    // The mutex as the updater makes and takes it.
    Outcome CreateMutex(os::Bool initialOwner) {
        mutex.reset(os::CreateMutexW(nullptr, initialOwner, kMutex.c_str()));
        return Outcome{mutex.get() != nullptr, os::GetLastError()};
    }
    Outcome OpenMutex(os::Dword access, const os::String& name = kMutex) {
        mutex.reset(os::OpenMutexW(access, os::kFalse, name.c_str()));
        return Outcome{mutex.get() != nullptr, os::GetLastError()};
    }
    Outcome WaitForMutex() { return Returns(os::WaitForSingleObject(mutex.get(), 0)); }
    // A private namespace of the prefix, bounded by the SID.
    os::UniqueBoundary boundary;
    os::UniqueNamespace created, opened;
    bool Bound(const os::Byte* sid) {
        boundary.reset(os::CreateBoundaryDescriptorW(u"contract_named_objects", 0));
        if (!boundary) return false;
        os::Handle value = boundary.release();
        const bool added = os::AddSIDToBoundaryDescriptor(&value, sid);
        boundary.reset(value);
        return added;
    }
    Outcome CreateNamespace() {
        created.reset(os::CreatePrivateNamespaceW(nullptr, boundary.get(), kPrefix.c_str()));
        return Outcome{created.get() != nullptr, os::GetLastError()};
    }
    Outcome OpenNamespace() {
        opened.reset(os::OpenPrivateNamespaceW(boundary.get(), kPrefix.c_str()));
        return Outcome{opened.get() != nullptr, os::GetLastError()};
    }
    Outcome ReleaseMutex() { return Outcome{os::ReleaseMutex(mutex.get()), os::GetLastError()}; }

    Outcome Unmap() {
        const os::Bool ok = os::UnmapViewOfFile(view);
        const os::Dword error = os::GetLastError();
        if (ok) view = nullptr;
        return Outcome{ok, error};
    }
};

using Row = SceneRow<Scene>;

Bytes Mapped(std::uint32_t word, std::size_t size) {
    Bytes bytes(size, kPattern);
    std::memcpy(bytes.data(), &word, sizeof word);
    return bytes;
}

void SlotOf(Scene& s, os::Dword maxMessage) {
    ASSERT_EQ(s.a.CreateMailslot(kSlot, maxMessage, false), 0u);
    ASSERT_TRUE(s.OpenSlot(kSlot).result);
}
void MappingOf(Scene& s, os::Dword size) {
    ASSERT_EQ(s.a.CreateMapping(kMapping, size, 1, false), 0u);
    ASSERT_TRUE(s.OpenMapping().result);
}
void OneCloseMessage(Scene& s) {
    EXPECT_EQ(s.written, kClose.size());
    EXPECT_EQ(s.a.Messages(), std::vector<Bytes>{kClose});
}
void NoMessage(Scene& s) {
    EXPECT_EQ(s.written, 0u) << "nothing written";
    EXPECT_EQ(s.a.Messages(), std::vector<Bytes>{});
}
void WordClearedRestKept(Scene& s) { EXPECT_EQ(s.a.MappingBytes(16), Mapped(0, 16)); }

// Another process made the mutex (owning it or not), and this one has opened it.
void OpenedWhileElsewhere(Scene& s, bool owned) {
    ASSERT_EQ(s.a.HoldMutexElsewhere(kMutex, owned), 0u);
    ASSERT_EQ(s.CreateMutex(os::kFalse), Fails(1, os::kErrorAlreadyExists));
}
void TheCallerOwnsIt(Scene& s) { EXPECT_EQ(s.ReleaseMutex().result, 1) << "released by its owner"; }
void FreeAndTaken(Scene& s) {
    EXPECT_EQ(s.WaitForMutex().result, os::kWaitObject0) << "nobody owned it";
    TheCallerOwnsIt(s);
}
void OwnedElsewhere(Scene& s) {
    EXPECT_EQ(s.WaitForMutex().result, os::kWaitTimeout) << "not the caller's";
}

const Row kRows[] = {
    // The mailslot's client end: CreateFileW and WriteFile.
    {.name = "MailslotOpensForWriting",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMailslot(kSlot, 0, false), 0u); },
     .call = [](Scene& s) { return s.OpenSlot(kSlot); },
     .windows = Returns(1)},
    {.name = "MailslotNameIgnoresCase",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMailslot(kSlot, 0, false), 0u); },
     .call = [](Scene& s) { return s.OpenSlot(kSlotOtherCase); },
     .windows = Returns(1)},
    {.name = "MissingMailslotFailsWith2",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.OpenSlot(kSlot); },
     .windows = Fails(0, os::kErrorFileNotFound)},
    {.name = "MailslotThatLetsNobodyWriteFailsWith5",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMailslot(kSlot, 0, true), 0u); },
     .call = [](Scene& s) { return s.OpenSlot(kSlot); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "DACLs and ACEs (learn.microsoft.com, Access Control): \"If an object has a DACL, "
                                  "the system allows only the access that is explicitly allowed by the access control "
                                  "entries (ACEs) in the DACL.\" Wine opens a mailslot for writing whatever its DACL "
                                  "(events and mappings it checks)"}},
    {.name = "MessageAtTheLimitIsOneMessage",
     .arrange = [](Scene& s) { SlotOf(s, 12); },
     .call = [](Scene& s) { return s.Write(s.slot.get(), kClose); },
     .windows = Returns(1),
     .effect = OneCloseMessage},
    {.name = "MessageWithoutALimitIsOneMessage",
     .arrange = [](Scene& s) { SlotOf(s, 0); },
     .call = [](Scene& s) { return s.Write(s.slot.get(), kClose); },
     .windows = Returns(1),
     .effect = OneCloseMessage},
    {.name = "MessagePastTheLimitIsRefused",
     .arrange = [](Scene& s) { SlotOf(s, 11); },
     .call = [](Scene& s) { return s.Write(s.slot.get(), kClose); },
     .windows = Fails(0, os::kErrorInvalidParameter),
     .effect = NoMessage,
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "CreateMailslotW (learn.microsoft.com, winbase.h): nMaxMessageSize is \"The maximum "
                                  "size of a single message that can be written to the mailslot, in bytes.\" The error "
                                  "a larger write gets is not documented; the simulation gives 87. Wine takes the "
                                  "message whatever its size"},
     .effectUnderWine = OneCloseMessage},
    {.name = "EachWriteIsOneMessage",
     .arrange = [](Scene& s) {
         SlotOf(s, 12);
         ASSERT_TRUE(s.Write(s.slot.get(), kClose).result);
     },
     .call = [](Scene& s) { return s.Write(s.slot.get(), kClose); },
     .windows = Returns(1),
     .effect = [](Scene& s) { EXPECT_EQ(s.a.Messages(), (std::vector<Bytes>{kClose, kClose})); }},
    {.name = "WriteToAClosedHandleFailsWith6",
     .arrange = [](Scene& s) {
         SlotOf(s, 0);
         s.closedSlot = s.slot.release();
         ASSERT_TRUE(os::CloseHandle(s.closedSlot));
     },
     .call = [](Scene& s) { return s.Write(s.closedSlot, kClose); },
     .windows = Fails(0, os::kErrorInvalidHandle),
     .effect = NoMessage},

    // The wake-up event: OpenEventW and SetEvent.
    {.name = "EventOpens",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateEvent(kEvent, false, false), 0u); },
     .call = [](Scene& s) { return s.OpenEvent(); },
     .windows = Returns(1),
     .effect = [](Scene& s) { EXPECT_FALSE(s.a.EventSet()) << "opening sets nothing"; }},
    {.name = "MissingEventFailsWith2",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.OpenEvent(); },
     .windows = Fails(0, os::kErrorFileNotFound)},
    {.name = "EventThatGrantsNothingFailsWith5",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateEvent(kEvent, false, true), 0u); },
     .call = [](Scene& s) { return s.OpenEvent(); },
     .windows = Fails(0, os::kErrorAccessDenied)},
    {.name = "SetEventWakesItsCreator",
     .arrange = [](Scene& s) {
         ASSERT_EQ(s.a.CreateEvent(kEvent, false, false), 0u);
         ASSERT_TRUE(s.OpenEvent().result);
     },
     .call = [](Scene& s) { return Outcome{os::SetEvent(s.event.get()), os::GetLastError()}; },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         EXPECT_TRUE(s.a.EventSet());
         EXPECT_FALSE(s.a.EventSet()) << "the creator's wait took the auto-reset signal";
     }},
    {.name = "SetEventOnAClosedHandleFailsWith6",
     .arrange = [](Scene& s) {
         ASSERT_EQ(s.a.CreateEvent(kEvent, false, false), 0u);
         ASSERT_TRUE(s.OpenEvent().result);
         s.closedEvent = s.event.release();
         ASSERT_TRUE(os::CloseHandle(s.closedEvent));
     },
     .call = [](Scene& s) { return Outcome{os::SetEvent(s.closedEvent), os::GetLastError()}; },
     .windows = Fails(0, os::kErrorInvalidHandle),
     .effect = [](Scene& s) { EXPECT_FALSE(s.a.EventSet()); }},

    // The keep-running mapping: OpenFileMappingW, MapViewOfFile, UnmapViewOfFile.
    {.name = "MappingOpens",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMapping(kMapping, 16, 1, false), 0u); },
     .call = [](Scene& s) { return s.OpenMapping(); },
     .windows = Returns(1)},
    {.name = "MissingMappingFailsWith2",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.OpenMapping(); },
     .windows = Fails(0, os::kErrorFileNotFound)},
    {.name = "MappingThatGrantsNothingFailsWith5",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMapping(kMapping, 16, 1, true), 0u); },
     .call = [](Scene& s) { return s.OpenMapping(); },
     .windows = Fails(0, os::kErrorAccessDenied)},
    {.name = "ViewShowsTheMappingsBytes",
     .arrange = [](Scene& s) { MappingOf(s, 16); },
     .call = [](Scene& s) { return s.MapView(16); },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         Bytes seen(16);
         std::memcpy(seen.data(), s.view, seen.size());
         EXPECT_EQ(seen, Mapped(1, 16));
     }},
    {.name = "ViewPastTheMappingsSizeIsRefused",
     .arrange = [](Scene& s) { MappingOf(s, 8); },
     .call = [](Scene& s) { return s.MapView(16); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "MapViewOfFile (learn.microsoft.com, memoryapi.h): dwNumberOfBytesToMap: \"All bytes "
                                  "must be within the maximum size specified by CreateFileMapping.\" The error is not "
                                  "documented; the simulation gives 5. Wine maps the rest of the mapping's page"}},
    {.name = "UnmappingLeavesTheWriteWithTheCreator",
     .arrange = [](Scene& s) {
         MappingOf(s, 16);
         ASSERT_TRUE(s.MapView(16).result);
         s.ClearWord();
     },
     .call = [](Scene& s) { return s.Unmap(); },
     .windows = Returns(1),
     .effect = WordClearedRestKept},
    {.name = "UnmappingAnAddressThatIsNoViewFails",
     .arrange = [](Scene& s) {
         MappingOf(s, 16);
         ASSERT_TRUE(s.MapView(16).result);
         void* const unmapped = s.view;
         ASSERT_TRUE(s.Unmap().result);
         s.view = unmapped;
     },
     .call = [](Scene& s) {
         const Outcome o = s.Unmap();
         s.view = nullptr;  // nothing left to unmap
         return o;
     },
     // Not documented on UnmapViewOfFile's page; 487 is ERROR_INVALID_ADDRESS ("Attempt to access invalid
     // address."), what Wine gives, and the simulation follows it.
     .windows = Fails(0, os::kErrorInvalidAddress)},

    // The updater's one-at-a-time mutex: CreateMutexW, WaitForSingleObject, ReleaseMutex.
    {.name = "MutexIsMadeWhereNoneIs",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.CreateMutex(os::kFalse); },
     .windows = Fails(1, os::kErrorSuccess),
     .effect = FreeAndTaken},
    {.name = "MutexMadeAsInitialOwnerIsTheCallers",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.CreateMutex(os::kTrue); },
     .windows = Fails(1, os::kErrorSuccess),
     .effect = TheCallerOwnsIt},
    // "If the mutex is a named mutex and the object existed before this function call, the return value is a
    // handle to the existing object, and the GetLastError function returns ERROR_ALREADY_EXISTS." (CreateMutexW)
    {.name = "ExistingMutexOpensWith183AndStaysItsOwners",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.HoldMutexElsewhere(kMutex, true), 0u); },
     .call = [](Scene& s) { return s.CreateMutex(os::kTrue); },
     .windows = Fails(1, os::kErrorAlreadyExists),
     .effect = OwnedElsewhere},
    {.name = "WaitOnAMutexAnotherProcessOwnsTimesOut",
     .arrange = [](Scene& s) { OpenedWhileElsewhere(s, true); },
     .call = [](Scene& s) { return s.WaitForMutex(); },
     .windows = Returns(os::kWaitTimeout)},
    {.name = "WaitOnAFreeMutexOfAnotherProcessTakesIt",
     .arrange = [](Scene& s) { OpenedWhileElsewhere(s, false); },
     .call = [](Scene& s) { return s.WaitForMutex(); },
     .windows = Returns(os::kWaitObject0),
     .effect = TheCallerOwnsIt},
    // "The specified object is a mutex object that was not released by the thread that owned the mutex object
    // before the owning thread terminated. Ownership of the mutex object is granted to the calling thread"
    // (WaitForSingleObject, WAIT_ABANDONED).
    {.name = "WaitOnAMutexWhoseOwnerWasEndedTakesItOverAbandoned",
     .arrange = [](Scene& s) {
         OpenedWhileElsewhere(s, true);
         ASSERT_EQ(s.a.EndMutexHolder(), 0u);
     },
     .call = [](Scene& s) { return s.WaitForMutex(); },
     .windows = Returns(os::kWaitAbandoned),
     .effect = [](Scene& s) {
         TheCallerOwnsIt(s);
         FreeAndTaken(s);  // abandoned once: the next wait is an ordinary one
     }},
    {.name = "MutexWhoseDescriptorGrantsNothingFailsWith5",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateRefusingMutex(kMutex), 0u); },
     .call = [](Scene& s) { return s.CreateMutex(os::kFalse); },
     .windows = Fails(0, os::kErrorAccessDenied)},
    // "If lpName matches the name of an existing event, semaphore, waitable timer, job, or file-mapping object,
    // the function fails and the GetLastError function returns ERROR_INVALID_HANDLE." (CreateMutexW)
    {.name = "MutexNamedLikeAnEventFailsWith6",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateEvent(kMutex, false, false), 0u); },
     .call = [](Scene& s) { return s.CreateMutex(os::kFalse); },
     .windows = Fails(0, os::kErrorInvalidHandle)},
    {.name = "ReleaseOfAMutexTheCallerDoesNotOwnFailsWith288",
     .arrange = [](Scene& s) { OpenedWhileElsewhere(s, true); },
     .call = [](Scene& s) { return s.ReleaseMutex(); },
     .windows = Fails(0, os::kErrorNotOwner)},

    // Opening for a wait alone (OpenMutexW): "the system checks the requested access rights against the object's
    // security descriptor" (Synchronization Object Security and Access Rights). CreateMutexW of the same asks for
    // all access and is refused.
    {.name = "MutexThatGrantsAWaitAloneRefusesCreateMutexWith5",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMutexWithDescriptor(kMutex, u"D:(A;;0x100000;;;WD)"), 0u); },
     .call = [](Scene& s) { return s.CreateMutex(os::kFalse); },
     .windows = Fails(0, os::kErrorAccessDenied)},
    {.name = "MutexThatGrantsAWaitAloneOpensForAWaitThatTakesIt",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMutexWithDescriptor(kMutex, u"D:(A;;0x100000;;;WD)"), 0u); },
     .call = [](Scene& s) { return s.OpenMutex(os::kSynchronize); },
     .windows = Returns(1),
     // MUTEX_MODIFY_STATE is "Reserved for future use" (same page): the owner gives it back through that handle.
     .effect = FreeAndTaken},
    {.name = "MissingMutexFailsOpenWith2",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.OpenMutex(os::kSynchronize); },
     .windows = Fails(0, os::kErrorFileNotFound)},
    // "An object's owner implicitly has WRITE_DAC access to the object" (Owner of a New Object), READ_CONTROL with
    // it (Well-known SIDs, OWNER RIGHTS); nothing else.
    {.name = "OwnerReadsTheDescriptorOfAMutexThatGrantsItNothing",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMutexWithDescriptor(kMutex, u"D:P(A;;GA;;;SY)"), 0u); },
     .call = [](Scene& s) { return Returns(s.OpenMutex(0x00020000).result); },
     .windows = Returns(1)},
    {.name = "OwnerMayNotWaitOnAMutexThatGrantsItNothing",
     .arrange = [](Scene& s) { ASSERT_EQ(s.a.CreateMutexWithDescriptor(kMutex, u"D:P(A;;GA;;;SY)"), 0u); },
     .call = [](Scene& s) {
         const Outcome o = s.OpenMutex(os::kSynchronize);
         return o.result ? Returns(1) : o;
     },
     .windows = Fails(0, os::kErrorAccessDenied),
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "Owner of a New Object (learn.microsoft.com, Access Control): \"An object's owner "
                                  "implicitly has WRITE_DAC access to the object\"; with READ_CONTROL, the implicit "
                                  "rights OWNER RIGHTS (Well-known SIDs) takes away. Wine grants the owner SYNCHRONIZE "
                                  "too (an owner other than the caller gets it refused)"}},
    // A name with a prefix no private namespace of the caller's has leads into no folder of names.
    {.name = "MutexNamedInAPrefixOfNoNamespaceFailsWith3",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) {
         s.mutex.reset(os::CreateMutexW(nullptr, os::kFalse, kMutexInNamespace.c_str()));
         return Outcome{s.mutex.get() != nullptr, os::GetLastError()};
     },
     .windows = Fails(0, os::kErrorPathNotFound)},

    // Private namespaces (Object Namespaces). Wine has none: CreateBoundaryDescriptorW gives NULL, and the namespace
    // calls are unimplemented (a call ends the process), so each row stops where the boundary cannot be made.
    {.name = "BoundaryDescriptorIsMade",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return Returns(s.Bound(kEveryoneSid) ? 1 : 0); },
     .windows = Returns(1),
     .wine = {.differs = true,
              .underWine = Returns(0),
              .windowsReference = "CreateBoundaryDescriptorW (learn.microsoft.com, namespaceapi.h): \"If the function "
                                  "succeeds, the return value is a handle to the boundary descriptor.\" Wine 8 gives "
                                  "NULL and leaves the last error as it was"}},
    {.name = "NamespaceIsMadeWithinItsBoundary",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.Bound(kEveryoneSid) ? Returns(s.CreateNamespace().result) : Returns(kNoBoundary); },
     .windows = Returns(1),
     .wine = {.differs = true, .underWine = Returns(kNoBoundary), .windowsReference = "CreatePrivateNamespaceW: "
              "\"If the function succeeds, it returns a handle to the new namespace.\" Wine: no boundary descriptor"}},
    // Outside its boundary: "The caller must be within this boundary" (CreatePrivateNamespaceW); the error is not
    // documented (the simulation gives 5).
    {.name = "NamespaceIsNotMadeOutsideItsBoundary",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.Bound(kSystemSid) ? Returns(s.CreateNamespace().result) : Returns(kNoBoundary); },
     .windows = Returns(0),
     .wine = {.differs = true, .underWine = Returns(kNoBoundary), .windowsReference = "CreatePrivateNamespaceW: "
              "\"The caller must be within this boundary.\" Wine: no boundary descriptor"}},
    // Richter's and the documentation's pattern: a second creation fails with ERROR_ALREADY_EXISTS, and the namespace
    // is opened instead.
    {.name = "SecondCreationOfANamespaceFailsWith183",
     .arrange = [](Scene& s) {
         if (!s.Bound(kEveryoneSid)) return;
         ASSERT_TRUE(s.CreateNamespace().result);
     },
     .call = [](Scene& s) {
         if (!s.boundary) return Returns(kNoBoundary);
         os::UniqueNamespace second(os::CreatePrivateNamespaceW(nullptr, s.boundary.get(), kPrefix.c_str()));
         return Outcome{second.get() != nullptr, os::GetLastError()};
     },
     .windows = Fails(0, os::kErrorAlreadyExists),
     .wine = {.differs = true, .underWine = Returns(kNoBoundary), .windowsReference = "Object Namespaces: \"Each "
              "namespace is uniquely identified by its name and boundaries.\" Wine: no boundary descriptor"}},
    {.name = "ObjectInANamespaceIsReachedThroughItsPrefix",
     .arrange = [](Scene& s) {
         if (!s.Bound(kEveryoneSid)) return;
         ASSERT_TRUE(s.CreateNamespace().result);
         ASSERT_EQ(s.a.CreateMutexWithDescriptor(kMutexInNamespace, u"D:(A;;GA;;;WD)"), 0u);
     },
     .call = [](Scene& s) {
         return s.boundary ? Returns(s.OpenMutex(os::kSynchronize, kMutexInNamespace).result) : Returns(kNoBoundary);
     },
     .windows = Returns(1),
     .wine = {.differs = true, .underWine = Returns(kNoBoundary), .windowsReference = "CreatePrivateNamespaceW: "
              "\"To create an object in this namespace, specify the object name as prefix\\\\objectname.\" Wine: no "
              "boundary descriptor"}},
    // "After the namespace handle is closed, subsequent calls to OpenPrivateNamespace fail, but all operations on
    // objects in the namespace succeed." (CreatePrivateNamespaceW, Remarks)
    {.name = "NamespaceIsFoundNoMoreOnceItsCreatorsHandleIsClosed",
     .arrange = [](Scene& s) {
         if (!s.Bound(kEveryoneSid)) return;
         ASSERT_TRUE(s.CreateNamespace().result);
         ASSERT_TRUE(s.OpenNamespace().result);
         s.created.reset();
     },
     .call = [](Scene& s) { return s.boundary ? Returns(s.OpenNamespace().result) : Returns(kNoBoundary); },
     .windows = Returns(0),
     .wine = {.differs = true, .underWine = Returns(kNoBoundary), .windowsReference = "CreatePrivateNamespaceW, "
              "Remarks. Wine: no boundary descriptor"}},
};

class ContractNamedObjects : public ::testing::TestWithParam<Row> {};

TEST_P(ContractNamedObjects, Call) { RunSceneRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ContractNamedObjects, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
