// A picture as a PNG file: 8-bit RGB, compressed with our own small deflate (fixed codes, greedy
// matches), enough for pictures of windows, which are mostly runs of a few colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace classement {

// `rgb` holds the rows from the top, three bytes a pixel. The bytes of the PNG file.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

// The zlib stream of `data` (deflate with fixed Huffman codes).
std::string ZlibCompress(const std::string& data);

}  // namespace classement
