// A UTF-8 text split into grapheme clusters (what a user sees as one character) by the engine's UTF-8
// character set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atk::core {

class grapheme_iterator {
 public:
  enum NonPrintableChar : unsigned char { ZERO_WIDTH_JOINER = 0x8D, LEFT_TO_RIGHT_MARK = 0x8E, RIGHT_TO_LEFT_MARK = 0x8F };

  // Throws "Context not configured" without an engine (a non-empty text only), and the engine's errors.
  explicit grapheme_iterator(const std::string& text);

  size_t count() const { return boundaries.size(); }
  // End offset of each cluster, in order.
  const std::vector<uint32_t>& ends() const { return boundaries; }
  bool atEnd() const { return index >= boundaries.size(); }
  void next() { ++index; }
  size_t position() const { return index; }
  // The bytes of the current cluster.
  std::string current() const;

 private:
  std::string text;
  std::vector<uint32_t> boundaries;
  size_t index = 0;
};

}  // namespace atk::core
