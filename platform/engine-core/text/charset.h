// Conversions between charsets, for the core's own use. A charset argument is a QE_Charset instance, or
// null for UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kernel/builtin/builtin.h"

namespace qecore {

extern const QeTypeDescriptor kCharsetInterfaceDescriptor;

namespace charsets {

// The charset of an optional client reference: the engine's default for null; reported when the
// reference is not a charset.
bool optionalCharset(Engine& engine, _qeReference* reference, const void*& charset);

// Bytes in one charset as bytes in another; bad input is reported INVALID_ARGUMENT.
bool convert(Engine& engine, const void* from, std::string_view bytes, const void* to, std::string& out);
// The two-call rule of output records: byteCount becomes the text's length, the bytes are written when
// they fit. The record's bytes may overlap the text.
bool exportRecord(Engine& engine, std::string_view text, _qeString* out);
// The byte offsets at which the grapheme clusters of the text end.
bool graphemeEnds(Engine& engine, const void* charset, std::string_view text, std::vector<uint32_t>& ends);

}  // namespace charsets
}  // namespace qecore
