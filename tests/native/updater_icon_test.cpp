// The icon resource as committed: one group of six 32-bit images, 16 to 256 pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::uint16_t Word16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(UpdaterIcon, HoldsSixSizesInThirtyTwoBitColour) {
    std::ifstream file(TV_SOURCE_DIR "/Updater/res/updater.ico", std::ios::binary);
    ASSERT_TRUE(file) << "Updater/res/updater.ico missing: run Updater/res/make_icon.sh";
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(Word16(bytes, 0), 0u);
    EXPECT_EQ(Word16(bytes, 2), 1u) << "an icon, not a cursor";
    const std::size_t count = Word16(bytes, 4);
    ASSERT_EQ(count, 6u);
    ASSERT_GE(bytes.size(), 6 + 16 * count);
    std::vector<unsigned> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        sizes.push_back(bytes[entry] == 0 ? 256u : bytes[entry]);
        EXPECT_EQ(bytes[entry], bytes[entry + 1]) << "square images";
        EXPECT_EQ(Word16(bytes, entry + 6), 32u) << "image " << i << " is 32-bit";
        const std::uint32_t size = bytes[entry + 8] | bytes[entry + 9] << 8 | bytes[entry + 10] << 16 |
                                   static_cast<std::uint32_t>(bytes[entry + 11]) << 24;
        const std::uint32_t offset = bytes[entry + 12] | bytes[entry + 13] << 8 | bytes[entry + 14] << 16 |
                                     static_cast<std::uint32_t>(bytes[entry + 15]) << 24;
        EXPECT_LE(std::uint64_t{offset} + size, bytes.size()) << "image " << i << " lies inside the file";
    }
    EXPECT_EQ(sizes, (std::vector<unsigned>{16, 32, 48, 64, 128, 256}));
}

}  // namespace
