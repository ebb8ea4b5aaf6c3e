// Paths of the engine's file system: plain paths, "zip://archive!/entry" paths (nested as
// "zip://outer!/zip://inner!/entry") and the checks that keep names from an archive or a caller inside
// their folder.
#pragma once

#include <string>
#include <string_view>

#include "kernel/core.h"

namespace qecore::io {

struct ZipPath {
  std::string archive;  // a path of the file system (itself "zip://" when nested)
  std::string entry;    // relative to the archive root, "" for the root
};

// False for a path that is not a "zip://" path; a "zip://" path without "!" is reported and refused.
bool isZipPath(std::string_view path);
bool splitZipPath(Engine& engine, std::string_view path, ZipPath& out);
std::string zipPath(std::string_view archive, std::string_view entry);

// A name that may become a path below its folder: relative, no "..", no empty segment, no backslash, no
// control character. A trailing "/" (a folder entry of an archive) is allowed when asked.
bool isSafeRelativeName(std::string_view name, bool allowTrailingSlash = false);

// "." and empty segments dropped, ".." taken back, no trailing "/". Relative paths stay relative.
std::string normalizePlain(std::string_view path);
std::string normalizeAny(std::string_view path);
std::string joinPath(std::string_view base, std::string_view component);
std::string parentOf(std::string_view path);
std::string lastComponent(std::string_view path);
// True when `inner` is `outer` or lies below it (both normalized).
bool isWithin(std::string_view inner, std::string_view outer);

// A caller's text as UTF-8 (charset null or UTF-8 as is; UTF-16LE converted). Reports and answers false
// on a bad record or text.
bool textFromClient(Engine& engine, _qeReference* charset, const _qeString* text, std::string& out);
bool textFromCharset(Engine& engine, const char* charsetName, const void* text, int32_t byteCount, std::string& out);
// UTF-8 into a caller's text record: what fits is copied, the full length is set.
bool textToClient(Engine& engine, const std::string& text, _qeString* out);
// A text in a driver charset, terminated (two zero bytes for UTF-16LE).
std::string textForCharset(const std::string& utf8, const char* charsetName);
std::string textFromDriver(const void* text, const char* charsetName);

}  // namespace qecore::io
