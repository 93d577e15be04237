// A simulated Windows with the service host's process about to be started by the
// service manager; runs RunServiceHost and reads back what it left.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/text.h"
#include "service/service_host.h"
#include "shared/identifiers.h"
#include "sim_fixture.h"

class ServiceTest : public SimTest {
protected:
    static constexpr const char16_t* kProgress = u"serviceProgress";
    static constexpr const char16_t* kPath = u"servicePath";
    static constexpr const char16_t* kServiceFolder = u"C:\\Program Files\\Tarn Vosk";
    static constexpr const char16_t* kCommandLine = u"\"C:\\Program Files\\Tarn Vosk\\TarnVosk.exe\"";

    void TearDown() override {
        sim::JoinServiceThread();
        SimTest::TearDown();
    }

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
};
