#include "platform/sim/files.h"

#include <algorithm>
#include <functional>

#include "platform/os.h"
#include "platform/sim/file_security.h"
#include "platform/sim/full_path.h"
#include "platform/sim/open_files.h"
#include "platform/sim/security_descriptors.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

// Set-up and inspection paths: absolute, split on backslashes, "." and ".." folded.
std::vector<os::String> Normalise(const os::String& path) {
    std::vector<os::String> parts;
    for (auto& part : SplitPath(path)) {
        if (part == u".") continue;
        if (part == u"..") {
            if (parts.size() > 1) parts.pop_back();  // never above the drive
            continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}


// The full path's length: 3 for a drive ("C:" and its backslash), else the parts joined by backslashes.
std::size_t FullLength(const std::vector<os::String>& parts) {
    if (parts.empty()) return 0;
    std::size_t length = parts[0].size() + (parts.size() == 1 ? 1 : 0);
    for (std::size_t i = 1; i < parts.size(); ++i) length += 1 + parts[i].size();
    return length;
}

}  // namespace

bool Locked(const FileNode& node) { return world().clock.Now() < node.lockedUntil; }

bool UpperLess::operator()(const os::String& a, const os::String& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](os::Char x, os::Char y) { return UpperCase(x) < UpperCase(y); });
}

FileSystem::FileSystem() {
    root_.directory = true;
    AddFolder(u"C:\\");
}

FileNode* FileSystem::Make(const os::String& path, bool directory) {
    FileNode* node = &root_;
    const auto parts = Normalise(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto& child = node->children[parts[i]];
        if (!child) {
            child = std::make_unique<FileNode>();
            child->name = parts[i];
            child->directory = directory || i + 1 < parts.size();
            if (child->directory) child->attributes = os::kFileAttributeDirectory;
        }
        node = child.get();
    }
    return node;
}

void FileSystem::AddFolder(const os::String& path) { Make(path, true); }

void FileSystem::AddFile(const os::String& path, std::string content, os::Dword attributes) {
    FileNode* node = Make(path, false);
    node->content = std::move(content);
    node->attributes = attributes;
}

void FileSystem::LockFile(const os::String& path, Millis until) {
    if (FileNode* node = FindAbsolute(path)) node->lockedUntil = until;
}

void FileSystem::SetAttributes(const os::String& path, os::Dword attributes) {
    if (FileNode* node = FindAbsolute(path)) node->attributes = attributes;
}

void FileSystem::DenySearch(const os::String& folder, os::Dword error) {
    if (FileNode* node = FindAbsolute(folder)) node->searchError = error;
}

void FileSystem::BreakSearch(const os::String& folder, std::size_t afterEntries, os::Dword error) {
    if (FileNode* node = FindAbsolute(folder)) {
        node->searchBreaksAfter = afterEntries;
        node->searchBreakError = error;
    }
}

void FileSystem::DenyWrite(const os::String& folder) {
    if (FileNode* node = FindAbsolute(folder)) node->denyWrite = true;
}

void FileSystem::DenyChanges(const os::String& path) {
    if (FileNode* node = FindAbsolute(path)) node->denyChanges = true;
}

void FileSystem::AddJunction(const os::String& path, const os::String& target) {
    FileNode* node = Make(path, true);
    node->children.clear();
    node->junctionTarget = target;
    node->attributes = os::kFileAttributeDirectory | os::kFileAttributeReparsePoint;
}

os::String FileSystem::SecurityDescriptorOf(const os::String& path) const {
    const FileNode* node = Find(Normalise(path), false);
    return node ? CanonicalSddl(node->securityDescriptor) : os::String();
}

void FileSystem::SetSecurity(const os::String& path, const os::String& sddl) {
    if (FileNode* node = Find(Normalise(path), false)) node->securityDescriptor = CanonicalSddl(sddl);
}

void FileSystem::AddHardLink(const os::String& path, const os::String& existing) {
    FileNode* file = FindAbsolute(existing);
    const auto parts = Normalise(path);
    if (!file || file->directory || parts.size() < 2) return;
    FileNode* parent = Make(path.substr(0, path.find_last_of(u'\\')), true);
    parent->children[parts.back()] = file->shared_from_this();
    ++file->links;
}

os::Dword FileSystem::SwapForJunction(const os::String& path, const os::String& target) {
    const auto parts = Normalise(path);
    FileNode* node = Find(parts, false);
    FileNode* parent = parts.size() > 1 ? Find(std::vector<os::String>(parts.begin(), parts.end() - 1)) : nullptr;
    if (!node || !parent) return os::kErrorFileNotFound;
    if (!SharingAllows(*node, os::kDelete, os::kFileShareRead | os::kFileShareWrite | os::kFileShareDelete))
        return os::kErrorSharingViolation;
    auto moved = parent->children[parts.back()];
    moved->name += u".old";
    parent->children.erase(parts.back());
    parent->children[moved->name] = moved;
    AddJunction(path, target);
    return os::kErrorSuccess;
}

void FileSystem::Record(FileCall call) {
    calls_.push_back(std::move(call));
    if (afterCall) afterCall(*this, calls_.back());
}

void FileSystem::AddStream(const os::String& file, const os::String& stream, std::string content) {
    if (FileNode* node = FindAbsolute(file); node && !node->directory) node->streams[stream] = std::move(content);
}

bool FileSystem::Exists(const os::String& path) const { return FindAbsolute(path) != nullptr; }

bool FileSystem::IsFolder(const os::String& path) const {
    const FileNode* node = FindAbsolute(path);
    return node && node->directory;
}

std::optional<std::string> FileSystem::Content(const os::String& path) const {
    const FileNode* node = FindAbsolute(path);
    if (!node || node->directory) return std::nullopt;
    return node->content;
}

std::vector<os::String> FileSystem::Streams(const os::String& file) const {
    std::vector<os::String> out;
    if (const FileNode* node = FindAbsolute(file))
        for (const auto& [name, content] : node->streams) out.push_back(name + u"=" + Widen(content));
    return out;
}

std::vector<os::String> FileSystem::Tree(const os::String& folder) const {
    std::vector<os::String> out;
    std::function<void(const FileNode&, const os::String&)> walk = [&](const FileNode& node, const os::String& prefix) {
        for (const auto& [key, child] : node.children) {
            if (child->directory) {
                out.push_back(prefix + key + u"\\");
                walk(*child, prefix + key + u"\\");
            } else {
                out.push_back(prefix + key + u"=" + Widen(child->content));
            }
        }
    };
    if (const FileNode* node = FindAbsolute(folder)) walk(*node, u"");
    return out;
}

std::vector<FileCall> FileSystem::CopiesTo(const os::String& newPath) const {
    std::vector<FileCall> out;
    for (const auto& call : calls_)
        if (call.op == FileCall::Op::CopyFile && EqualNoCase(call.newPath, newPath)) out.push_back(call);
    return out;
}

std::uint64_t FileSystem::CopyCount() const {
    return static_cast<std::uint64_t>(
        std::count_if(calls_.begin(), calls_.end(), [](const FileCall& c) { return c.op == FileCall::Op::CopyFile; }));
}

std::optional<std::vector<os::String>> FileSystem::Resolve(const os::String& path) const {
    const auto full = FullPathOf(path);
    if (!full) return std::nullopt;
    return SplitPath(*full);
}

FileNode* FileSystem::Find(const std::vector<os::String>& parts, bool followLast) const {
    int junctions = 0;
    return Walk(parts, followLast, junctions);
}

FileNode* FileSystem::Walk(const std::vector<os::String>& parts, bool followLast, int& junctions) const {
    constexpr int kMostJunctions = 63;  // the platform's limit on reparse points in one path
    const FileNode* node = &root_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!node->directory) return nullptr;
        auto it = node->children.find(parts[i]);
        if (it == node->children.end()) return nullptr;
        node = it->second.get();
        if (!node->junctionTarget.empty() && (followLast || i + 1 < parts.size())) {
            if (++junctions > kMostJunctions) return nullptr;
            node = Walk(Normalise(node->junctionTarget), true, junctions);
            if (!node) return nullptr;
        }
    }
    return const_cast<FileNode*>(node);
}

FileNode* FileSystem::FindAbsolute(const os::String& path) const { return Find(Normalise(path)); }

bool FileSystem::InChangeDeniedTree(const std::vector<os::String>& parts) const {
    // Through junctions, as the platform checks access on the folders the path reaches.
    for (std::size_t i = 1; i <= parts.size(); ++i) {
        const std::vector<os::String> prefix(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i));
        const FileNode* node = Find(prefix);
        if (!node) return false;
        if (node->denyChanges) return true;
    }
    return false;
}

void FileSystem::Remove(const std::vector<os::String>& parts) {
    if (parts.empty()) return;
    FileNode* parent = Find(std::vector<os::String>(parts.begin(), parts.end() - 1));
    if (!parent) return;
    const auto it = parent->children.find(parts.back());
    if (it == parent->children.end()) return;
    if (it->second->links > 1) --it->second->links;  // its other names keep it
    parent->children.erase(it);
}

void FileSystem::RemoveIfStill(const std::vector<os::String>& parts, const FileNode* node) {
    if (parts.empty()) return;
    FileNode* parent = Find(std::vector<os::String>(parts.begin(), parts.end() - 1));
    if (!parent) return;
    const auto it = parent->children.find(parts.back());
    if (it != parent->children.end() && it->second.get() == node) Remove(parts);
}

namespace {

// A search's entries, taken when it starts.
struct FindState {
    std::vector<os::FindData> entries;
    std::size_t next = 0;
    std::size_t breaksAfter = 0;  // with breakError: entries handed out before the listing breaks off
    os::Dword breakError = 0;
};

os::FindData MakeFindData(const os::String& name, os::Dword attributes) {
    os::FindData data{};
    data.fileAttributes = attributes;
    const std::size_t n = std::min(name.size(), os::kMaxPath - 1);
    name.copy(data.fileName, n);
    data.fileName[n] = 0;
    return data;
}

bool MatchesPattern(const os::String& pattern, const os::String& name) {
    // "*" and "*.*" match every name, with or without a dot; anything else is taken literally.
    return pattern == u"*" || pattern == u"*.*" || EqualNoCase(pattern, name);
}

struct Parent {
    FileNode* folder = nullptr;  // null: the folder is missing
    os::String leaf;
};

Parent ParentOf(const FileSystem& fs, const std::vector<os::String>& parts) {
    if (parts.size() < 2) return {};  // a drive has no parent to create it in
    std::vector<os::String> up(parts.begin(), parts.end() - 1);
    FileNode* folder = fs.Find(up);
    if (folder && !folder->directory) folder = nullptr;
    return {folder, parts.back()};
}

}  // namespace

// Records a call that returns a Bool, ending with `error` (0 when it succeeded),
// and reports that error as the platform does.
os::Bool Finished(FileSystem& files, FileCall& call, os::Dword error) {
    call.error = error;
    call.succeeded = error == os::kErrorSuccess;
    files.Record(std::move(call));
    if (error) SetLastError(error);
    return error == os::kErrorSuccess ? os::kTrue : os::kFalse;
}

}  // namespace sim

namespace os {

using sim::FileCall;

Handle FindFirstFileW(const Char* pattern, FindData* data) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::FindFirst, pattern ? String(pattern) : String()};
    call.at = w.clock.Now();
    auto finish = [&](Dword error) {
        call.error = error;
        w.files.Record(std::move(call));
        sim::SetLastError(error);
        return InvalidHandle();
    };
    if (const auto error = w.faults.Next(sim::Call::FindFirstFileW)) return finish(*error);
    auto parts = w.files.Resolve(call.path);
    if (!parts || parts->empty() || sim::FullLength(*parts) > sim::kLongestPath)
        return finish(kErrorPathNotFound);
    const String filter = parts->back();
    parts->pop_back();
    const sim::FileNode* folder = w.files.Find(*parts);
    if (!folder || !folder->directory) return finish(kErrorPathNotFound);
    if (folder->searchError) return finish(folder->searchError);
    auto state = std::make_shared<sim::FindState>();
    state->breaksAfter = folder->searchBreaksAfter;
    state->breakError = folder->searchBreakError;
    if (parts->size() > 1 && sim::MatchesPattern(filter, u".")) {
        // Every folder but a drive's root lists itself and its parent first.
        state->entries.push_back(sim::MakeFindData(u".", kFileAttributeDirectory));
        state->entries.push_back(sim::MakeFindData(u"..", kFileAttributeDirectory));
    }
    for (const auto& [key, child] : folder->children)
        // Each entry by its own name: a file with two names (a hard link) is listed under each.
        if (sim::MatchesPattern(filter, key)) state->entries.push_back(sim::MakeFindData(key, child->attributes));
    if (state->entries.empty()) return finish(kErrorFileNotFound);
    *data = state->entries[state->next++];
    call.succeeded = true;
    w.files.Record(std::move(call));
    return w.handles.Add(sim::Kind::Find, state);
}

Bool FindNextFileW(Handle find, FindData* data) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::FindNext};
    call.at = w.clock.Now();
    auto state = w.handles.Get<sim::FindState>(find, sim::Kind::Find);
    Dword error = kErrorSuccess;
    if (const auto injected = w.faults.Next(sim::Call::FindNextFileW)) {
        error = *injected;
    } else if (!state) {
        error = kErrorInvalidHandle;
    } else if (state->breakError && state->next >= state->breaksAfter) {
        error = state->breakError;
    } else if (state->next >= state->entries.size()) {
        error = kErrorNoMoreFiles;
    } else {
        *data = state->entries[state->next++];
        call.succeeded = true;
    }
    call.error = error;
    const bool ok = call.succeeded;
    w.files.Record(std::move(call));
    if (!ok) sim::SetLastError(error);
    return ok ? kTrue : kFalse;
}

Bool FindClose(Handle find) {
    auto lock = sim::Lock();
    auto& handles = sim::world().handles;
    if (!handles.Get<sim::FindState>(find, sim::Kind::Find)) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    handles.Close(find);
    return kTrue;
}

Bool CreateDirectoryW(const Char* path) { return CreateDirectoryW(path, nullptr); }

Bool CreateDirectoryW(const Char* path, const SecurityAttributes* securityAttributes) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::CreateDirectory, path ? String(path) : String()};
    call.at = w.clock.Now();
    auto finish = [&](Dword error) { return sim::Finished(w.files, call, error); };
    if (const auto error = w.faults.Next(sim::Call::CreateDirectoryW)) return finish(*error);
    const sim::ObjectSecurity* requested = nullptr;
    std::shared_ptr<sim::SecurityDescriptor> descriptor;
    if (securityAttributes && securityAttributes->securityDescriptor) {
        descriptor = sim::DescriptorOf(securityAttributes->securityDescriptor);
        if (!descriptor) return finish(sim::kErrorInvalidSecurityDescr);
        requested = &descriptor->security;
    }
    auto parts = w.files.Resolve(call.path);
    if (!parts) return finish(kErrorPathNotFound);
    if (sim::FullLength(*parts) > sim::kLongestNewFolder) return finish(kErrorFilenameExcedRange);
    if (w.files.Find(*parts, false)) return finish(kErrorAlreadyExists);
    sim::Parent parent = sim::ParentOf(w.files, *parts);
    if (!parent.folder) return finish(kErrorPathNotFound);
    if (parent.folder->denyWrite || w.files.InChangeDeniedTree(*parts)) return finish(kErrorAccessDenied);
    const sim::Token& token = *w.processes.callerToken;
    if (!sim::MayAdd(token, *parent.folder, true, false)) return finish(kErrorAccessDenied);
    Dword ownerError = 0;
    String security = sim::NewEntrySecurity(*parent.folder, true, token, requested, ownerError);
    if (ownerError) return finish(ownerError);
    auto node = std::make_shared<sim::FileNode>();
    node->name = parent.leaf;
    node->directory = true;
    node->attributes = kFileAttributeDirectory;
    node->securityDescriptor = std::move(security);
    parent.folder->children[parent.leaf] = std::move(node);
    return finish(kErrorSuccess);
}

Bool CopyFileW(const Char* existingFile, const Char* newFile, Bool failIfExists) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::CopyFile, existingFile ? String(existingFile) : String(),
                  newFile ? String(newFile) : String(), failIfExists};
    call.at = w.clock.Now();
    auto finish = [&](Dword error) { return sim::Finished(w.files, call, error); };
    using When = sim::ProcessEndAtCopy::When;
    std::optional<When> endProcess;
    if (const auto& end = w.files.endProcessAtCopy; end && end->copyNumber == w.files.CopyCount() + 1)
        endProcess = end->when;
    if (endProcess == When::Before) throw sim::ProcessEnded{};
    if (const auto error = w.faults.Next(sim::Call::CopyFileW)) return finish(*error);

    // The source is opened first, then the destination, as the platform does.
    auto from = w.files.Resolve(call.path);
    if (!from || sim::FullLength(*from) > sim::kLongestPath) return finish(kErrorPathNotFound);
    const sim::FileNode* source = w.files.Find(*from);
    if (!source) return finish(sim::ParentOf(w.files, *from).folder ? kErrorFileNotFound : kErrorPathNotFound);
    if (source->directory) return finish(kErrorAccessDenied);
    if (sim::Locked(*source)) return finish(kErrorSharingViolation);

    auto to = w.files.Resolve(call.newPath);
    if (!to || sim::FullLength(*to) > sim::kLongestPath) return finish(kErrorPathNotFound);
    sim::Parent parent = sim::ParentOf(w.files, *to);
    if (!parent.folder) return finish(kErrorPathNotFound);
    sim::FileNode* target = w.files.Find(*to);
    if (target) {
        if (target->directory) return finish(kErrorAccessDenied);
        if (failIfExists) return finish(kErrorFileExists);
        // Documented for CopyFile: an existing read-only or hidden destination is refused.
        if (target->attributes & (kFileAttributeReadonly | kFileAttributeHidden)) return finish(kErrorAccessDenied);
        if (w.files.InChangeDeniedTree(*to)) return finish(kErrorAccessDenied);
        if (sim::Locked(*target)) return finish(kErrorSharingViolation);
    } else if (parent.folder->denyWrite || w.files.InChangeDeniedTree(*to)) {
        return finish(kErrorAccessDenied);
    }
    if (!target) {
        auto node = std::make_unique<sim::FileNode>();
        node->name = parent.leaf;
        target = node.get();
        parent.folder->children[parent.leaf] = std::move(node);
    }
    if (endProcess == When::Midway) {
        target->content = source->content.substr(0, source->content.size() / 2);
        finish(kErrorSuccess);
        w.files.MarkLastCallUnfinished();
        throw sim::ProcessEnded{};
    }
    target->content = source->content;
    target->attributes = source->attributes;  // the copy takes the source's attributes
    target->streams = source->streams;        // and its named streams, which replace the old file's
    finish(kErrorSuccess);
    if (w.files.copyTime) {
        const sim::Millis until = w.clock.Now() + w.files.copyTime;
        w.clock.WaitUntil(lock, until, [] { return false; });
    }
    if (endProcess == When::After) throw sim::ProcessEnded{};
    return kTrue;
}

// A path's last part may name one data stream of a file ("name:stream" or
// "name:stream:$DATA"; "name::$DATA" is the file's own data).
namespace {

struct StreamName {
    String file;    // the last part of the path, without the stream
    String stream;  // empty: the file itself
    bool valid = true;
};

StreamName SplitStream(const String& leaf) {
    const auto colon = leaf.find(u':');
    if (colon == String::npos) return {leaf, u""};
    StreamName out{leaf.substr(0, colon), leaf.substr(colon + 1)};
    const auto type = out.stream.find(u':');
    if (type != String::npos) {
        // Only data streams can be named here; "$DATA" is the one type a file's streams have.
        out.valid = sim::EqualNoCase(out.stream.substr(type + 1), u"$DATA");
        out.stream.resize(type);
    } else if (out.stream.empty()) {
        out.valid = false;  // "name:" names nothing
    }
    if (out.file.empty()) out.valid = false;
    return out;
}

// The last part of a path, the stream it may name taken apart; a drive ("C:") names none.
StreamName LastPart(const std::vector<String>& parts) {
    if (parts.size() < 2) return {parts.empty() ? String() : parts.back(), u""};
    return SplitStream(parts.back());
}

// The path of the file that a stream's path names.
std::vector<String> StreamFile(std::vector<String> parts, const StreamName& name) {
    if (!parts.empty()) parts.back() = name.file;
    return parts;
}

}  // namespace

Dword GetFileAttributesW(const Char* path) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::GetAttributes, path ? String(path) : String()};
    call.at = w.clock.Now();
    Dword result = kInvalidFileAttributes;
    auto parts = w.files.Resolve(call.path);
    if (const auto error = w.faults.Next(sim::Call::GetFileAttributesW)) {
        call.error = *error;
    } else if (!parts || sim::FullLength(*parts) > sim::kLongestPath) {
        call.error = kErrorPathNotFound;
    } else if (const StreamName name = LastPart(*parts); !name.valid) {
        call.error = kErrorInvalidName;
    } else if (const sim::FileNode* node = w.files.Find(StreamFile(*parts, name), false); node && !parts->empty()) {
        // A junction or symbolic link answers for itself, not for what it names. A named
        // stream answers with its file's attributes, if it is there (File Streams: the
        // call takes a stream's name, and only a stream's sparse state is its own).
        if (name.stream.empty() || node->streams.count(name.stream)) {
            result = node->attributes;
            call.succeeded = true;
        } else {
            call.error = kErrorFileNotFound;
        }
    } else {
        call.error = sim::ParentOf(w.files, *parts).folder ? kErrorFileNotFound : kErrorPathNotFound;
    }
    if (!call.succeeded) sim::SetLastError(call.error);
    w.files.Record(call);
    return result;
}

Bool SetFileAttributesW(const Char* path, Dword attributes) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::SetAttributes, path ? String(path) : String()};
    call.attributes = attributes;
    call.at = w.clock.Now();
    auto finish = [&](Dword error) { return sim::Finished(w.files, call, error); };
    if (const auto error = w.faults.Next(sim::Call::SetFileAttributesW)) return finish(*error);
    auto parts = w.files.Resolve(call.path);
    if (!parts || parts->empty() || sim::FullLength(*parts) > sim::kLongestPath) return finish(kErrorPathNotFound);
    sim::FileNode* node = w.files.Find(*parts);
    if (!node) return finish(sim::ParentOf(w.files, *parts).folder ? kErrorFileNotFound : kErrorPathNotFound);
    if (w.files.InChangeDeniedTree(*parts)) return finish(kErrorAccessDenied);
    // Only these can be set; the others (directory, compressed, ...) stay as they are.
    // Attribute changes pass a file's sharing, so a file in use can be changed too.
    constexpr Dword kSettable = kFileAttributeReadonly | kFileAttributeHidden | kFileAttributeSystem |
                                kFileAttributeArchive | kFileAttributeTemporary | kFileAttributeOffline |
                                kFileAttributeNotContentIndexed;
    // A file left with none of them is FILE_ATTRIBUTE_NORMAL, as GetFileAttributesW then reports.
    const Dword kept = (node->attributes & ~(kSettable | kFileAttributeNormal)) | (attributes & kSettable);
    node->attributes = kept ? kept : kFileAttributeNormal;
    return finish(kErrorSuccess);
}

Bool DeleteFileW(const Char* fileName) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    FileCall call{FileCall::Op::DeleteFile, fileName ? String(fileName) : String()};
    call.at = w.clock.Now();
    auto finish = [&](Dword error) { return sim::Finished(w.files, call, error); };
    if (const auto error = w.faults.Next(sim::Call::DeleteFileW)) return finish(*error);
    auto parts = w.files.Resolve(call.path);
    if (!parts || parts->size() < 2 || sim::FullLength(*parts) > sim::kLongestPath) return finish(kErrorPathNotFound);
    const StreamName name = SplitStream(parts->back());
    if (!name.valid) return finish(kErrorInvalidName);
    parts->back() = name.file;
    sim::FileNode* node = w.files.Find(*parts, false);  // a link is deleted, not what it names
    if (!node) return finish(sim::ParentOf(w.files, *parts).folder ? kErrorFileNotFound : kErrorPathNotFound);
    if (!name.stream.empty()) {
        // A stream is opened by its own name first: one that is not there is not found,
        // whatever the file's attributes. Sharing is kept per stream, so the file's own
        // data being in use does not hold its other streams.
        const auto stream = node->streams.find(name.stream);
        if (node->directory || stream == node->streams.end()) return finish(kErrorFileNotFound);
        if ((node->attributes & kFileAttributeReadonly) || w.files.InChangeDeniedTree(*parts))
            return finish(kErrorAccessDenied);
        node->streams.erase(stream);
        return finish(kErrorSuccess);
    }
    if (node->directory) return finish(kErrorAccessDenied);
    // Documented for DeleteFile: a read-only file is refused with ERROR_ACCESS_DENIED.
    if ((node->attributes & kFileAttributeReadonly) || w.files.InChangeDeniedTree(*parts))
        return finish(kErrorAccessDenied);
    const sim::Parent parent = sim::ParentOf(w.files, *parts);
    if (!sim::FileAccess(*w.processes.callerToken, *node, parent.folder, kDelete, false).allowed)
        return finish(kErrorAccessDenied);
    if (sim::Locked(*node) || !sim::SharingAllows(*node, kDelete, kFileShareRead | kFileShareWrite | kFileShareDelete))
        return finish(kErrorSharingViolation);
    w.files.Remove(*parts);  // its named streams go with it
    return finish(kErrorSuccess);
}

}  // namespace os

namespace sim {
namespace {

// Sharing: what each side's access asks of the other's share mode.
bool Conflicts(os::Dword access, os::Dword otherShare) {
    constexpr os::Dword kReadData = 0x1 | 0x20, kWriteData = 0x2 | 0x4;  // with execute, and append
    return ((access & kReadData) && !(otherShare & os::kFileShareRead)) ||
           ((access & kWriteData) && !(otherShare & os::kFileShareWrite)) ||
           ((access & os::kDelete) && !(otherShare & os::kFileShareDelete));
}

}  // namespace

OpenDiskFile::OpenDiskFile(std::vector<os::String> parts_, std::shared_ptr<FileNode> node_, os::Dword access_,
                           os::Dword share)
    : parts(std::move(parts_)), node(std::move(node_)), access(access_) {
    opened = node->opened.insert(node->opened.end(), FileNode::Opened{access, share});
}

OpenDiskFile::~OpenDiskFile() {
    node->opened.erase(opened);
    if (deleteOnClose) world().files.RemoveIfStill(parts, node.get());
}

bool SharingAllows(const FileNode& node, os::Dword access, os::Dword share) {
    for (const auto& other : node.opened)
        if (Conflicts(access, other.share) || Conflicts(other.access, share)) return false;
    return true;
}

os::Handle AddOpenFile(std::vector<os::String> parts, std::shared_ptr<FileNode> node, os::Dword access,
                       os::Dword share, bool deleteOnClose) {
    auto open = std::make_shared<OpenDiskFile>(std::move(parts), std::move(node), access, share);
    open->deleteOnClose = deleteOnClose;
    return world().handles.Add(Kind::File, open);
}

os::Handle CreateDiskFile(const os::String& name, os::Dword access, os::Dword shareMode,
                          os::Dword creationDisposition, os::Dword flagsAndAttributes) {
    auto lock = Lock();
    auto& w = world();
    FileCall call{FileCall::Op::CreateFile, name};
    call.attributes = flagsAndAttributes;
    call.disposition = creationDisposition;
    call.at = w.clock.Now();
    auto finish = [&](os::Dword error) {
        Finished(w.files, call, error);
        return os::InvalidHandle();
    };
    if (const auto error = w.faults.Next(Call::CreateFileW)) return finish(*error);
    if (creationDisposition != os::kCreateNew && creationDisposition != os::kOpenExisting)
        return finish(os::kErrorInvalidParameter);
    auto parts = w.files.Resolve(call.path);
    if (!parts || parts->empty() || FullLength(*parts) > kLongestPath) return finish(os::kErrorPathNotFound);
    const Parent parent = ParentOf(w.files, *parts);
    const bool backup = (flagsAndAttributes & os::kFileFlagBackupSemantics) != 0;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not what it names.
    const bool follow = creationDisposition == os::kOpenExisting && !(flagsAndAttributes & os::kFileFlagOpenReparsePoint);
    FileNode* node = w.files.Find(*parts, follow);
    const Token& token = *w.processes.callerToken;
    const os::Dword mapped = MapGenericMask(access, kFileMapping);
    if (creationDisposition == os::kOpenExisting) {
        if (!node) return finish(parent.folder ? os::kErrorFileNotFound : os::kErrorPathNotFound);
        // A folder opens only with backup semantics ("You must set this flag to obtain a handle to a directory").
        if (node->directory && !backup) return finish(os::kErrorAccessDenied);
        if (Locked(*node)) return finish(os::kErrorSharingViolation);
        if (!FileAccess(token, *node, parent.folder, access, backup).allowed) return finish(os::kErrorAccessDenied);
        if (!SharingAllows(*node, mapped, shareMode)) return finish(os::kErrorSharingViolation);
    } else {
        if (node) return finish(os::kErrorFileExists);
        if (!parent.folder) return finish(os::kErrorPathNotFound);
        if (parent.folder->denyWrite || w.files.InChangeDeniedTree(*parts)) return finish(os::kErrorAccessDenied);
        if (!MayAdd(token, *parent.folder, false, backup)) return finish(os::kErrorAccessDenied);
        os::Dword ownerError = 0;
        os::String security = NewEntrySecurity(*parent.folder, false, token, nullptr, ownerError);
        auto made = std::make_shared<FileNode>();
        made->name = parent.leaf;
        // A new file takes the attributes asked for, and the archive bit.
        made->attributes = (flagsAndAttributes & 0xFFFF & ~os::kFileAttributeNormal) | os::kFileAttributeArchive;
        made->securityDescriptor = std::move(security);
        parent.folder->children[parent.leaf] = made;
        node = made.get();
    }
    call.error = 0;
    call.succeeded = true;
    w.files.Record(std::move(call));
    return AddOpenFile(*parts, node->shared_from_this(), mapped, shareMode,
                       (flagsAndAttributes & os::kFileFlagDeleteOnClose) != 0);
}

os::Bool WriteDiskFile(os::Handle file, const void* data, os::Dword size, os::Dword* written) {
    auto lock = Lock();
    auto& w = world();
    if (written) *written = 0;
    if (const auto error = w.faults.Next(Call::WriteFileToDisk)) {
        SetLastError(*error);
        return os::kFalse;
    }
    auto open = w.handles.Get<OpenDiskFile>(file, Kind::File);
    if (!open) {
        SetLastError(os::kErrorInvalidHandle);
        return os::kFalse;
    }
    if (!(open->access & os::kFileWriteData) || open->node->directory) {
        SetLastError(os::kErrorAccessDenied);
        return os::kFalse;
    }
    // Into the file the handle names, wherever its name has gone since; one deleted while
    // open is kept by the platform until its last handle goes.
    std::string& content = open->node->content;
    if (content.size() < open->position) content.resize(open->position, '\0');
    content.replace(open->position, std::min<std::size_t>(size, content.size() - open->position),
                    static_cast<const char*>(data), size);
    open->position += size;
    if (written) *written = size;
    return os::kTrue;
}

}  // namespace sim

// The update log: its lines flushed one by one, and old logs deleted.
namespace os {

Bool FlushFileBuffers(Handle file) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::FlushFileBuffers)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    // The simulation's files are on disk as soon as they are written: nothing to wait for.
    auto open = w.handles.Get<sim::OpenDiskFile>(file, sim::Kind::File);
    if (!open) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (!(open->access & kFileWriteData)) {
        sim::SetLastError(kErrorAccessDenied);  // it wants a handle that may write
        return kFalse;
    }
    return kTrue;
}

}  // namespace os
