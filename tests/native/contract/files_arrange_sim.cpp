// The file-system rows' arrangements in the simulated file system.
#include <gtest/gtest.h>

#include "platform/sim/world.h"
#include "tests/contract/files_arrange.h"

namespace contract {
namespace {

class SimFilesArrange final : public FilesArrange {
public:
    SimFilesArrange() {
        sim::Reset();
        // As the rows run under Wine: one administrator with a full token.
        sim::world().processes.callerToken = std::make_shared<sim::Token>(sim::Token::ElevatedAdministrator());
        sim::world().files.AddFolder(root_);
        sim::world().processes.currentDirectory = root_.substr(0, root_.size() - 1);
    }
    ~SimFilesArrange() override {
        auto& w = sim::world();
        std::string open;
        for (const auto& line : w.handles.Describe()) open += "\n  " + line;
        EXPECT_EQ(w.handles.OpenCount(), 0u) << "handles left open:" << open;
    }

    const os::String& Root() const override { return root_; }
    void AddFolder(const os::String& path) override { sim::world().files.AddFolder(root_ + path); }
    void AddFile(const os::String& path, const std::string& content, os::Dword attributes) override {
        sim::world().files.AddFile(root_ + path, content, attributes);
    }
    void HoldOpen(const os::String& path) override { sim::world().files.LockFile(root_ + path); }
    void RunProgram(const os::String& folder) override {
        // What a running program's image is to the file system: a file in use for good.
        AddFile(folder + u"TarnVosk.exe", "image", os::kFileAttributeArchive);
        sim::world().files.LockFile(root_ + folder + u"TarnVosk.exe");
    }
    void DenyCreate(const os::String& folder) override {
        AddFolder(folder);
        sim::world().files.DenyWrite(root_ + folder);
    }

    void AddStream(const os::String& path, const os::String& stream, const std::string& content) override {
        sim::world().files.AddStream(root_ + path, stream, content);
    }

    void AddJunction(const os::String& path, const os::String& target) override {
        sim::world().files.AddJunction(root_ + path, root_ + target);
    }

    std::optional<std::string> Content(const os::String& path) const override {
        return sim::world().files.Content(root_ + path);
    }
    std::optional<std::string> StreamContent(const os::String& path, const os::String& stream) const override {
        const sim::FileNode* node = sim::world().files.FindAbsolute(root_ + path);
        if (!node) return std::nullopt;
        const auto it = node->streams.find(stream);
        if (it == node->streams.end()) return std::nullopt;
        return it->second;
    }
    std::optional<os::Dword> Attributes(const os::String& path) const override {
        const sim::FileNode* node = sim::world().files.FindAbsolute(root_ + path);
        if (!node) return std::nullopt;
        return node->attributes;
    }

private:
    const os::String root_ = u"C:\\Contract\\";
};

}  // namespace

std::unique_ptr<FilesArrange> MakeFilesArrange() { return std::make_unique<SimFilesArrange>(); }

}  // namespace contract
