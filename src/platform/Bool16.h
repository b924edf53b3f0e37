#pragma once

#include <cstdint>

namespace kestrum {

// Booleans as profiles, settings and the control store them: 16 bits,
// -1 (0xFFFF) for true and 0 for false.
constexpr int16_t kTrue16 = -1;
constexpr int16_t kFalse16 = 0;

// A stored Boolean reads as true only when it holds exactly -1; any other
// value, as a damaged or hand-made file may hold, is false.
constexpr bool isTrue(int16_t value) {
  return value == kTrue16;
}

} // namespace kestrum
