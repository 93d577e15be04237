// The stand-in's configuration file: what the tests write is what the stand-in
// reads back, so a key is never written under a name the stand-in does not know.
#include <gtest/gtest.h>

#include <string>

#include "standin/config.h"
#include "standin_protocol.h"
#include "support/files.h"
#include "support/standin.h"

TEST(StandinConfig, ReadsBackEveryKeyAsWritten) {
    standin::Config written;  // every key away from its default
    written.mailslot = false;
    written.event = false;
    written.mapping = false;
    written.maxMessage = 0;
    written.mappingSize = 4096;
    written.channelsAfterMs = 3000;
    written.closeAfter = 3;
    written.ignoreClose = true;
    written.closeDelayMs = 700;
    written.exitAfterMs = 2500;
    written.exitCode = 7;
    written.holdFiles = {"old.dll", "C:\\Tarn Vosk\\d\xC3\xA4ta.bin"};  // UTF-8
    written.holdFileMs = 1500;

    const std::wstring folder = e2e::MakeScratchFolder(L"standin-config");
    ASSERT_EQ(e2e::WriteStandinConfig(folder, written), 0u);
    const standin::Config read = standin::ReadConfig(folder + standin::kConfigFile);
    e2e::RemoveFolder(folder);
    EXPECT_EQ(read, written) << "read back as:\n" << standin::ConfigText(read);
}
