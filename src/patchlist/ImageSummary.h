#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "rom/Result.h"

namespace varn {

// What the status bar tells of the open image: its size in bytes, whether it has the
// expanded area, and the CRC-32 of the whole file (the checksum players compare an image by).
struct ImageSummary {
    std::uint64_t size = 0;
    bool expanded = false;
    std::uint32_t crc32 = 0;
};

ImageSummary SummarizeImage(std::span<const std::uint8_t> bytes);
// Reads the image file; fails as reading an image does for a file that cannot be read or is
// larger than any image.
Result<ImageSummary> SummarizeImageFile(const std::filesystem::path& path);

// "6,291,456 バイト　拡張あり　CRC32: 1A2B3C4D"
std::string ImageSummaryText(const ImageSummary& summary);

} // namespace varn
