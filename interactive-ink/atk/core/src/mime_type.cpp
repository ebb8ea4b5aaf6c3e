#include "atk/core/mime_type.h"

#include <locale>

namespace atk::core {

namespace {

struct Kind {
  const char* name;
  const char* typeName;
  const char* extension;
};

// By bit position.
constexpr Kind kKinds[] = {
    {"Text File", "text/plain", ".txt"},
    {"HTML Document", "text/html", ".html"},
    {"MathML", "application/mathml+xml", ".mathml"},
    {"LaTeX", "application/x-latex", ".tex"},
    {"GraphML", "application/graphml+xml", ".graphml"},
    {"MusicXML", "application/vnd.recordare.musicxml+xml", ".xml"},
    {"SVG Image", "image/svg+xml", ".svg"},
    {"JSON qorvi Exchange Format", "application/vnd.velinor.tavn", ".tavn"},
    {"JPEG Image", "image/jpeg", ".jpg"},
    {"PNG Image", "image/png", ".png"},
    {"GIF Image", "image/gif", ".gif"},
    {"PDF Document", "application/pdf", ".pdf"},
    {"Microsoft Word Document", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
    {"Microsoft Powerpoint Presentation",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
    {"Microsoft Office Clipboard Format (Art::GVML ClipFormat)", "Art::GVML ClipFormat", ".gvml"},
    {"Mirra file", "application/vnd.velinor.mirra", ".mirra"},
    {"qorvi file", "application/vnd.velinor.qorvi", ".notes"},
    {"", "application/vnd.velinor.shape", ""},
    {"", "application/vnd.velinor.section-borders", ""},
    {"BMP Image", "image/bmp", ".bmp"},
    {"Microsoft Excel Spreadsheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
    {"Microsoft Word Document", "application/msword", ".doc"},
    {"Microsoft Powerpoint Presentation", "application/vnd.ms-powerpoint", ".ppt"},
    {"Microsoft Excel Spreadsheet", "application/vnd.ms-excel", ".xls"},
    {"atk::core::Page*", "application/vnd.velinor.atk.page", ".atkpage"},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

// Extensions recognised in paths, in the order they are tried.
constexpr std::pair<const char*, MimeType> kPathExtensions[] = {
    {".txt", MimeType::TEXT},      {".html", MimeType::HTML},  {".mathml", MimeType::MATHML},
    {".tex", MimeType::LATEX},     {".graphml", MimeType::GRAPHML}, {".svg", MimeType::SVG},
    {".tavn", MimeType::TAVN},     {".jpg", MimeType::JPEG},   {".jpe", MimeType::JPEG},
    {".jpeg", MimeType::JPEG},     {".png", MimeType::PNG},    {".bmp", MimeType::BMP},
    {".gif", MimeType::GIF},       {".pdf", MimeType::PDF},    {".docx", MimeType::DOCX},
    {".doc", MimeType::DOC},       {".pptx", MimeType::PPTX},  {".ppt", MimeType::PPT},
    {".xlsx", MimeType::XLSX},     {".gvml", MimeType::OFFICE_CLIPBOARD}, {".mirra", MimeType::MIRRA},
    {".notes", MimeType::QORVI},   {".atkpage", MimeType::ATK_PAGE},
};

// The kind's table row, or null for a value that is not one kind.
const Kind* kindOf(MimeType type) {
  const uint32_t value = static_cast<uint32_t>(type);
  for (int bit = 0; bit < kKindCount; ++bit)
    if (value == (1u << bit)) return &kKinds[bit];
  return nullptr;
}

std::string lowered(std::string text) {
  const std::locale locale;
  for (char& c : text) c = std::tolower(c, locale);
  return text;
}

}  // namespace

std::string getName(MimeType type) {
  const Kind* kind = kindOf(type);
  return kind ? kind->name : "";
}
std::string getTypeName(MimeType type) {
  const Kind* kind = kindOf(type);
  return kind ? kind->typeName : "";
}
std::vector<std::string> getTypeNames(MimeType type) {
  std::vector<std::string> names{getTypeName(type)};
  if (type == MimeType::JPEG) names.emplace_back("image/jpg");
  return names;
}
std::string getFileExtension(MimeType type) {
  const Kind* kind = kindOf(type);
  return kind ? kind->extension : "";
}
std::vector<std::string> getFileExtensionList(MimeType type) {
  std::vector<std::string> extensions{getFileExtension(type)};
  if (type == MimeType::JPEG) {
    extensions.emplace_back(".jpeg");
    extensions.emplace_back(".jpe");
  }
  return extensions;
}
std::string getFileExtensions(MimeType type) {
  std::string joined;
  for (const std::string& extension : getFileExtensionList(type)) {
    if (!joined.empty()) joined += ",";
    joined += extension;
  }
  return joined;
}
bool isTextual(MimeType type) { return static_cast<uint32_t>(type) <= 255; }
bool isImage(MimeType type) {
  return type == MimeType::SVG || type == MimeType::JPEG || type == MimeType::PNG || type == MimeType::GIF ||
         type == MimeType::BMP;
}

MimeType getMimeTypeFromPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return MimeType::UNRECOGNIZED;
  const std::string extension = lowered(path.substr(dot));
  for (const auto& [known, type] : kPathExtensions)
    if (extension == known) return type;
  return MimeType::UNRECOGNIZED;
}

MimeType getMimeTypeFromTypeName(const std::string& typeName) {
  const std::string name = lowered(typeName);
  MimeType found = MimeType::UNRECOGNIZED;
  for (int bit = 0; bit < kKindCount; ++bit) {
    const MimeType type = static_cast<MimeType>(1u << bit);
    for (const std::string& candidate : getTypeNames(type))
      if (name == lowered(candidate)) found = type;
  }
  return found;
}

}  // namespace atk::core
