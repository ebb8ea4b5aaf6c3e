// The compact, lossy stroke form of binary ink: X and Y as 16-bit steps of 1/500 unit, one sample period
// for T, F as a byte, W left out (it must be 1). 5 bytes per sample.
#pragma once

#include <cstdint>
#include <vector>

#include "records.h"

namespace ink {

struct CompactStroke {
  int64_t timeOffset = 0;  // added to the stroke's timestamp
  float firstX = 0, firstY = 0;
  uint16_t period = 0;  // microseconds
  std::vector<unsigned char> bytes;  // X steps, Y steps (little-endian i16), F bytes: three planes
};

// The compact form of a stroke's samples, or false when the stroke must stay plain.
bool encodeCompact(Context* context, const StrokeFormat* format, const SampleBlock* block, CompactStroke& out);
// Fills a block of the format from the compact planes of `count` samples; false when the format cannot
// take them.
bool decodeCompact(Context* context, const StrokeFormat* format, float firstX, float firstY, uint16_t period,
                   const unsigned char* planes, uint32_t count, SampleBlock* block);

}  // namespace ink
