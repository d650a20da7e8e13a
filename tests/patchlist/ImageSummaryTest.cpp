#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "patchlist/ImageSummary.h"
#include "rom/RomAddress.h"
#include "support/TempDir.h"

namespace varn {
namespace {

// The status bar's line: the size grouped by thousands, whether the expanded area is there
// (by size, as every page decides it), and the CRC-32 of the whole file.
TEST(ImageSummaryTest, TellsSizeAreaAndChecksum)
{
    // "123456789" is the CRC-32 check string: its checksum is CBF43926.
    const std::string check = "123456789";
    const ImageSummary small =
        SummarizeImage({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()});
    EXPECT_EQ(small.size, 9u);
    EXPECT_FALSE(small.expanded);
    EXPECT_EQ(small.crc32, 0xCBF43926u);
    EXPECT_EQ(ImageSummaryText(small), "9 バイト　拡張なし　CRC32: CBF43926");

    struct Case {
        std::uint64_t size;
        std::string text;
    };
    const Case cases[] = {
        {kExpandedImageThreshold, "4,194,304 バイト　拡張なし　CRC32: 0000000A"},
        {kExpandedImageThreshold + 1, "4,194,305 バイト　拡張あり　CRC32: 0000000A"},
        {999, "999 バイト　拡張なし　CRC32: 0000000A"},
        {1000, "1,000 バイト　拡張なし　CRC32: 0000000A"},
        {6u << 20, "6,291,456 バイト　拡張あり　CRC32: 0000000A"},
    };
    for (const Case& c : cases) {
        const ImageSummary summary{c.size, IsExpandedImageSize(c.size), 0x0A};
        EXPECT_EQ(ImageSummaryText(summary), c.text) << c.size;
    }
}

TEST(ImageSummaryTest, ReadsTheFileAndRefusesOneThatCannotBeRead)
{
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes(kExpandedImageThreshold + 512, 0);
    const Result<ImageSummary> read = SummarizeImageFile(dir.write("game.smc", bytes));
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read.value().size, bytes.size());
    EXPECT_TRUE(read.value().expanded);
    EXPECT_EQ(read.value().crc32, SummarizeImage(bytes).crc32);
    EXPECT_NE(read.value().crc32, 0u);

    EXPECT_FALSE(SummarizeImageFile(dir.path() / "missing.smc"));
    EXPECT_FALSE(SummarizeImageFile(dir.path()));
}

} // namespace
} // namespace varn
