#include "assets/Assets.h"

namespace ondessa::assets {

namespace blocks {
// Defined in the source that ondessa_picture_block generates at build time.
extern const std::span<const std::uint8_t> kSavers[kSaverPictureCount];
extern const std::span<const std::uint8_t> kTile;
extern const std::span<const std::uint8_t> kIcon;
} // namespace blocks

std::span<const std::uint8_t> saverPictureBlock(int index)
{
    if (index < 0 || index >= kSaverPictureCount)
        return {};
    return blocks::kSavers[index];
}

std::span<const std::uint8_t> tilePictureBlock()
{
    return blocks::kTile;
}

std::span<const std::uint8_t> iconBlock()
{
    return blocks::kIcon;
}

} // namespace ondessa::assets
