#pragma once
// Turns a window definition's picture block into a Picture when the window loads. A block that
// does not decode raises the runtime's "Invalid picture" error, naming the property.
//
// The picture decodes its block again when its full-size pixels are asked for after they were
// let go for a scaled copy (see Picture), so the block must outlive it: window definitions'
// blocks are the program's embedded data.

#include "platform/forms/Units.h"
#include "platform/graphics/Picture.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace ondessa::forms {

graphics::Picture loadPicture(std::span<const std::uint8_t> block, const TwipScale& scale, std::string_view property);

} // namespace ondessa::forms
