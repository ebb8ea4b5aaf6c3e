// Little-endian fields through a stream's transfer method (word 4): what every stored form of the module
// reads and writes.
#pragma once

#include "context.h"

namespace math::stream {

inline bool bytes(Context* context, void* stream, void* data, uint32_t count) {
  return !count || (stream && methodsOf<QeMathStreamMethods>(stream)->transfer(context, stream, data, 1, count) != 0);
}

inline bool writeU16(Context* c, void* s, uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  return bytes(c, s, b, 2);
}
inline bool readU16(Context* c, void* s, uint16_t* v) {
  uint8_t b[2];
  if (!bytes(c, s, b, 2)) return false;
  *v = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}
inline bool writeU32(Context* c, void* s, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  return bytes(c, s, b, 4);
}
inline bool readU32(Context* c, void* s, uint32_t* v) {
  uint8_t b[4];
  if (!bytes(c, s, b, 4)) return false;
  *v = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}
inline bool writeF32(Context* c, void* s, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return writeU32(c, s, u);
}
inline bool readF32(Context* c, void* s, float* v) {
  uint32_t u;
  if (!readU32(c, s, &u)) return false;
  std::memcpy(v, &u, 4);
  return true;
}

// Reads count bytes into a block that grows only as the bytes arrive, so that a count far beyond what the
// stream holds fails at its end instead of asking for the whole block first. The block is the caller's
// (freed by it also on failure).
inline bool readGrowing(Context* context, void* stream, uint8_t** block, uint32_t count) {
  constexpr uint32_t kChunk = 1u << 16;
  uint32_t capacity = 0, done = 0;
  *block = nullptr;
  while (done < count) {
    const uint32_t chunk = count - done < kChunk ? count - done : kChunk;
    uint64_t want = capacity ? uint64_t{capacity} * 2 : chunk;
    if (want < uint64_t{done} + chunk) want = uint64_t{done} + chunk;
    if (want > count) want = count;
    if (want > capacity) {
      void* grown = services(context)->memory->reallocateArray(context, *block, 1, static_cast<uint32_t>(want));
      if (!grown) return false;
      *block = static_cast<uint8_t*>(grown);
      capacity = static_cast<uint32_t>(want);
    }
    if (!bytes(context, stream, *block + done, chunk)) return false;
    done += chunk;
  }
  return true;
}

}  // namespace math::stream
