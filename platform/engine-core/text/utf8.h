// UTF-8 decoding shared by the core's text and JSON parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qecore::utf8 {

// The code point that starts at bytes[0] and the number of bytes it takes; 0 for a broken, overlong or
// surrogate sequence, or one cut off by the end.
inline size_t decode(const unsigned char* bytes, size_t available, uint32_t& codePoint) {
  if (available == 0) return 0;
  const unsigned char lead = bytes[0];
  size_t length;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) length = 2, codePoint = lead & 0x1Fu;
  else if ((lead & 0xF0) == 0xE0) length = 3, codePoint = lead & 0x0Fu;
  else if ((lead & 0xF8) == 0xF0) length = 4, codePoint = lead & 0x07u;
  else return 0;
  if (length > available) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (bytes[k] & 0x3Fu);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

inline bool valid(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  uint32_t codePoint;
  for (size_t i = 0; i < text.size();) {
    const size_t length = decode(bytes + i, text.size() - i, codePoint);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace qecore::utf8
