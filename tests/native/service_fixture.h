// A simulated Windows with the service host's process about to be started by the
// service manager from its installation folder, and every child it starts playing
// the main application; runs RunServiceHost and reads back what it left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/text.h"
#include "service/service_host.h"
#include "shared/identifiers.h"
#include "sim_fixture.h"
#include "support/sim_main_application.h"

class ServiceTest : public SimTest {
protected:
    static constexpr const char16_t* kProgress = u"serviceProgress";
    static constexpr const char16_t* kPath = u"servicePath";
    static constexpr const char16_t* kServiceFolder = u"C:\\Program Files\\Tarn Vosk";
    static constexpr const char16_t* kCommandLine = u"\"C:\\Program Files\\Tarn Vosk\\TarnVosk.exe\"";

    void SetUp() override {
        SimTest::SetUp();
        Arrange();
    }
    // A fresh machine arranged as at the start of the test, for a test of many runs.
    void ResetWorld() {
        sim::Reset();
        Arrange();
    }
    void TearDown() override {
        sim::JoinServiceThread();
        SimTest::TearDown();
    }

    // What every child the host starts does.
    main_app::Behaviour& MainApp() { return mainApp_->Behaviour(); }
    support::MainAppRun RunOf(const sim::Process& child) const { return mainApp_->RunOf(child); }

    // The whole process: main's return value, with ServiceMain's thread joined.
    int RunHost() {
        const int exitCode = service::RunServiceHost();
        sim::JoinServiceThread();
        return exitCode;
    }

    std::vector<os::Dword> Progress() { return world().registry.DwordWrites(kProgress); }

    // The progress codes as text, each run of one code written once with its count: "109 110x3 111x5 112".
    std::string ProgressText() { return Compress(Progress()); }
    static std::string Compress(const std::vector<os::Dword>& codes) {
        std::string text;
        for (std::size_t i = 0; i < codes.size();) {
            std::size_t j = i;
            while (j < codes.size() && codes[j] == codes[i]) ++j;
            if (!text.empty()) text += ' ';
            text += std::to_string(codes[i]);
            if (j - i > 1) text += 'x' + std::to_string(j - i);
            i = j;
        }
        return text;
    }

    // Every write of "servicePath", in order.
    std::vector<sim::RegistryCall> PathWrites() {
        std::vector<sim::RegistryCall> writes;
        for (const auto& call : world().registry.Calls())
            if (call.op == sim::RegistryCall::Op::Set && call.valueName == kPath) writes.push_back(call);
        return writes;
    }
    static os::String Text(const sim::RegistryCall& call) { return sim::RegValue{call.type, call.data}.AsString(); }

    const std::vector<sim::StatusReport>& Reports() { return world().dispatcher.reports; }

    // The last report, which a finished run leaves STOPPED.
    os::ServiceStatus LastStatus() {
        return Reports().empty() ? os::ServiceStatus{} : Reports().back().status;
    }

private:
    void Arrange() {
        world().processes.modulePath = os::String(kServiceFolder) + u"\\TarnVoskService.exe";
        world().processes.currentDirectory = u"C:\\Package";  // what the current folder stands in for
        mainApp_.emplace();
    }

    std::optional<support::SimMainApplication> mainApp_;
};
