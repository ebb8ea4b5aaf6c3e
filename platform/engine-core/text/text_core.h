// What the other parts of the core use of the text part: client strings, print formatters, timestamps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/core.h"

namespace qecore::text {

// A client's string (charset reference null: the engine's default) as UTF-8. Reports its failures.
bool importClientString(Engine& engine, _qeReference* charset, const _qeString* string, std::string& utf8);
// Hands UTF-8 text to a client's output record in the charset: byteCount becomes the full length, and the
// bytes are copied only when they fit in the room offered. Reports its failures.
bool exportClientString(Engine& engine, _qeReference* charset, std::string_view utf8, _qeString* out);

// Appends text to a print formatter (an instance of type 205 or 206). Reports its failures.
bool writeToFormatter(Engine& engine, void* formatter, std::string_view text);

// ISO 8601, UTC: "2024-03-01T12:30:05Z", with six decimals of the second when it is not whole.
std::string formatTimestamp(int64_t microseconds);
// ISO 8601 (Z or an offset) or a decimal count of microseconds; the number of bytes used, 0 when none.
size_t parseTimestamp(std::string_view text, int64_t& microseconds);

}  // namespace qecore::text
