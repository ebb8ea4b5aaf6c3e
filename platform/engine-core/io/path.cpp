#include "path.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"

namespace qecore::io {
namespace {

constexpr std::string_view kZipScheme = "zip://";

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    const size_t stop = end == std::string_view::npos ? path.size() : end;
    parts.push_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool utf16ToUtf8(const uint8_t* bytes, size_t unitCount, std::string& out) {
  for (size_t i = 0; i < unitCount; ++i) {
    uint32_t unit = bytes[2 * i] | bytes[2 * i + 1] << 8;
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (i + 1 >= unitCount) return false;
      const uint32_t low = bytes[2 * i + 2] | bytes[2 * i + 3] << 8;
      if (low < 0xDC00 || low >= 0xE000) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      return false;
    }
    appendUtf8(out, unit);
  }
  return true;
}

std::string utf8ToUtf16(const std::string& text) {
  std::string out;
  auto put = [&](uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = bytes[i];
    size_t length = code < 0x80 ? 1 : code < 0xE0 ? 2 : code < 0xF0 ? 3 : 4;
    if (i + length > text.size()) length = 1;
    if (length == 2) code = (code & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
    if (length == 3) code = (code & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
    if (length == 4)
      code = (code & 0x07) << 18 | (bytes[i + 1] & 0x3F) << 12 | (bytes[i + 2] & 0x3F) << 6 | (bytes[i + 3] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      put(0xD800 + (code >> 10));
      put(0xDC00 + (code & 0x3FF));
    } else {
      put(code);
    }
  }
  return out;
}

bool isUtf16(const char* charsetName) { return charsetName && strcasecmp(charsetName, "UTF-16LE") == 0; }

}  // namespace

bool isZipPath(std::string_view path) { return path.substr(0, kZipScheme.size()) == kZipScheme; }

bool splitZipPath(Engine& engine, std::string_view path, ZipPath& out) {
  const std::string_view rest = path.substr(kZipScheme.size());
  size_t bang = rest.find("!/");
  if (bang == std::string_view::npos && !rest.empty() && rest.back() == '!') bang = rest.size() - 1;
  if (bang == std::string_view::npos || bang == 0) {
    setError(&engine, QE_INVALID_ARGUMENT, "\"%.*s\" names no archive entry", static_cast<int>(path.size()),
             path.data());
    return false;
  }
  const std::string_view archive = rest.substr(0, bang);
  const std::string_view entry = bang + 2 <= rest.size() ? rest.substr(bang + 2) : std::string_view();
  if (isZipPath(entry)) {
    ZipPath inner;
    if (!splitZipPath(engine, entry, inner)) return false;
    out.archive = zipPath(archive, inner.archive);
    out.entry = inner.entry;
    return true;
  }
  // Checked as given: normalizing first would hide an empty segment or a climb out.
  if (!entry.empty() && !isSafeRelativeName(entry, true)) {
    setError(&engine, QE_INVALID_ARGUMENT, "archive entry \"%.*s\" would leave its archive",
             static_cast<int>(entry.size()), entry.data());
    return false;
  }
  out.archive.assign(archive);
  out.entry = entry.empty() ? std::string() : normalizePlain(entry);
  if (out.entry == ".") out.entry.clear();
  return true;
}

std::string zipPath(std::string_view archive, std::string_view entry) {
  std::string path(kZipScheme);
  path.append(archive).append("!/").append(entry);
  return path;
}

bool isSafeRelativeName(std::string_view name, bool allowTrailingSlash) {
  if (name.empty() || name.front() == '/') return false;
  if (allowTrailingSlash && name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
  for (std::string_view part : segments(name))
    if (part.empty() || part == "..") return false;
  return true;
}

std::string normalizePlain(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  size_t leadingUps = 0;
  for (std::string_view part : segments(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty())
        kept.pop_back();
      else if (!absolute)
        ++leadingUps;
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < leadingUps; ++i) out.append("../");
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out.push_back('/');
    out.append(kept[i]);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() && !path.empty() ? std::string(".") : out;
}

std::string normalizeAny(std::string_view path) {
  if (!isZipPath(path)) return normalizePlain(path);
  const std::string_view rest = path.substr(kZipScheme.size());
  const size_t bang = rest.find("!/");
  if (bang == std::string_view::npos) return std::string(path);
  const std::string_view entry = rest.substr(bang + 2);
  std::string inner = isZipPath(entry) ? normalizeAny(entry) : normalizePlain(entry);
  if (inner == ".") inner.clear();
  return zipPath(normalizePlain(rest.substr(0, bang)), inner);
}

std::string joinPath(std::string_view base, std::string_view component) {
  std::string out(base);
  if (!out.empty() && out.back() != '/' && !component.empty() && component.front() != '/') out.push_back('/');
  if (!out.empty() && out.back() == '/' && !component.empty() && component.front() == '/') component.remove_prefix(1);
  out.append(component);
  return out;
}

std::string parentOf(std::string_view path) {
  if (isZipPath(path)) {
    const size_t bang = path.rfind("!/");
    const size_t slash = path.rfind('/');
    if (bang != std::string_view::npos && slash <= bang + 1) return std::string(path.substr(0, bang + 2));
    return std::string(path.substr(0, slash));
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string lastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isWithin(std::string_view inner, std::string_view outer) {
  if (inner.size() < outer.size() || inner.substr(0, outer.size()) != outer) return false;
  return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

bool textFromCharset(Engine& engine, const char* charsetName, const void* text, int32_t byteCount, std::string& out) {
  out.clear();
  if (byteCount < 0 || (!text && byteCount > 0)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad text of %d bytes", byteCount);
    return false;
  }
  if (!isUtf16(charsetName)) {
    out.assign(static_cast<const char*>(text), static_cast<size_t>(byteCount));
    return true;
  }
  if (byteCount % 2 != 0 ||
      !utf16ToUtf8(static_cast<const uint8_t*>(text), static_cast<size_t>(byteCount) / 2, out)) {
    setError(&engine, QE_INVALID_ARGUMENT, "text is not UTF-16LE");
    return false;
  }
  return true;
}

bool textFromClient(Engine& engine, _qeReference* charset, const _qeString* text, std::string& out) {
  if (!text) {
    setError(&engine, QE_INVALID_ARGUMENT, "null text");
    return false;
  }
  const char* name = nullptr;
  if (charset) {
    ObjectRecord* record = resolveAs(engine, charset, QE_Charset, "qeCharset");
    if (!record) return false;
    name = charsetName(record->instance());
  }
  return textFromCharset(engine, name, text->bytes, text->byteCount, out);
}

bool textToClient(Engine& engine, const std::string& text, _qeString* out) {
  if (!out || out->byteCount < 0 || (!out->bytes && out->byteCount > 0)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad result text record");
    return false;
  }
  const size_t room = std::min(static_cast<size_t>(out->byteCount), text.size());
  if (room) std::memcpy(const_cast<char*>(out->bytes), text.data(), room);
  out->byteCount = static_cast<int32_t>(text.size());
  return true;
}

std::string textForCharset(const std::string& utf8, const char* charsetName) {
  if (!isUtf16(charsetName)) return utf8;  // the terminator is the string's own
  std::string out = utf8ToUtf16(utf8);
  out.push_back('\0');  // with the string's own zero, one 16-bit zero unit
  return out;
}

std::string textFromDriver(const void* text, const char* charsetName) {
  if (!text) return {};
  if (!isUtf16(charsetName)) return static_cast<const char*>(text);
  const auto* bytes = static_cast<const uint8_t*>(text);
  size_t units = 0;
  while (bytes[2 * units] || bytes[2 * units + 1]) ++units;
  std::string out;
  utf16ToUtf8(bytes, units, out);
  return out;
}

}  // namespace qecore::io
