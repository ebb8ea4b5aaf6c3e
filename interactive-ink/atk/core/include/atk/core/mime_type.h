// The formats the kit reads, writes and puts on clipboards, with their names, MIME type strings and file
// extensions, and the way back from a path or a type name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atk::core {

enum class MimeType : uint32_t {
  TEXT = 1u << 0,
  HTML = 1u << 1,
  MATHML = 1u << 2,
  LATEX = 1u << 3,
  GRAPHML = 1u << 4,
  MUSICXML = 1u << 5,
  SVG = 1u << 6,
  TAVN = 1u << 7,
  JPEG = 1u << 8,
  PNG = 1u << 9,
  GIF = 1u << 10,
  PDF = 1u << 11,
  DOCX = 1u << 12,
  PPTX = 1u << 13,
  OFFICE_CLIPBOARD = 1u << 14,
  MIRRA = 1u << 15,
  QORVI = 1u << 16,
  SHAPE = 1u << 17,
  SECTION_BORDERS = 1u << 18,
  BMP = 1u << 19,
  XLSX = 1u << 20,
  DOC = 1u << 21,
  PPT = 1u << 22,
  XLS = 1u << 23,
  ATK_PAGE = 1u << 24,
  UNRECOGNIZED = 1u << 25,
};

std::string getName(MimeType type);
std::string getTypeName(MimeType type);
std::vector<std::string> getTypeNames(MimeType type);
std::string getFileExtension(MimeType type);
// Never empty: the main extension (possibly empty), then the further ones.
std::vector<std::string> getFileExtensionList(MimeType type);
std::string getFileExtensions(MimeType type);
bool isTextual(MimeType type);
bool isImage(MimeType type);
MimeType getMimeTypeFromPath(const std::string& path);
// Any letter case, on both sides.
MimeType getMimeTypeFromTypeName(const std::string& typeName);

}  // namespace atk::core
