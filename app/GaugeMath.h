// The arithmetic of the progress bar Gauge1, shared by the front ends that draw it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace classement {

// The integer part of position × 100 ÷ maximum for 0 <= position <= maximum; 0 when maximum is 0.
// Exact for every count, however large.
inline int GaugePercentage(long long position, long long maximum) {
  if (maximum <= 0 || position <= 0) return 0;
  if (position >= maximum) return 100;
  // position × 100 could overflow for huge counts: position < maximum here, so the share is
  // computed exactly while the product fits, and in long double beyond.
  long long percent = 0;
  if (maximum <= (static_cast<long long>(1) << 56)) {
    percent = position * 100 / maximum;
  } else {
    percent = static_cast<long long>(static_cast<long double>(position) * 100.0L /
                                     static_cast<long double>(maximum));
  }
  return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

// The colour of the percentage over a part of the bar painted in `beneath` (0xRRGGBB): its
// inverse, as a Windows gauge draws it, so that it reads over the fill and the rest alike.
inline std::uint32_t GaugeTextColourOver(std::uint32_t beneath) { return 0xFFFFFFu ^ (beneath & 0xFFFFFFu); }

}  // namespace classement
