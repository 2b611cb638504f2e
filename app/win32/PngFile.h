// A picture as a PNG file: 8-bit RGB, stored without compression (a picture of a window is small,
// and the encoder stays a few lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace classement::win32 {

// `rgb` holds the rows from the top, three bytes a pixel. The bytes of the PNG file.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace classement::win32
