#include "patchlist/ImageSummary.h"

#include "patchlist/Crc32.h"
#include "rom/FileIo.h"
#include "rom/HexText.h"
#include "rom/RomAddress.h"
#include "rom/RomImageEdit.h"

namespace varn {

namespace {

// A byte count with thousands separators: "6,291,456".
std::string GroupedDigits(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

} // namespace

ImageSummary SummarizeImage(std::span<const std::uint8_t> bytes)
{
    return {bytes.size(), IsExpandedImageSize(bytes.size()), Crc32(bytes)};
}

Result<ImageSummary> SummarizeImageFile(const std::filesystem::path& path)
{
    Result<std::vector<std::uint8_t>> bytes = ReadBoundedFile(path, kMaxRomImageSize);
    if (!bytes)
        return bytes.failure();
    return SummarizeImage(bytes.value());
}

std::string ImageSummaryText(const ImageSummary& summary)
{
    return GroupedDigits(summary.size) + " バイト　" +
           (summary.expanded ? "拡張あり" : "拡張なし") + "　CRC32: " +
           HexDigits(summary.crc32, 8);
}

} // namespace varn
