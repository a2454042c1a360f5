#pragma once
// Turns a window definition's picture block into a Picture when the window loads. A block that
// does not decode raises the runtime's "Invalid picture" error, naming the property.

#include "platform/forms/Units.h"
#include "platform/graphics/Picture.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace ondessa::forms {

graphics::Picture loadPicture(std::span<const std::uint8_t> block, const TwipScale& scale, std::string_view property);

} // namespace ondessa::forms
