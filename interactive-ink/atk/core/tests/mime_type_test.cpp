#include <gtest/gtest.h>

#include "atk/core/mime_type.h"

namespace {

using namespace atk::core;

TEST(MimeTypes, FromPath) {
  const std::pair<const char*, MimeType> cases[] = {
      {"/notes/Scan.JPEG", MimeType::JPEG},      {"page.ATKPAGE", MimeType::ATK_PAGE},
      {".txt", MimeType::TEXT},                  {"README", MimeType::UNRECOGNIZED},
      {"/data.old/file", MimeType::UNRECOGNIZED}, {"archive.tar.gz", MimeType::UNRECOGNIZED},
      {"page.htm", MimeType::UNRECOGNIZED},      {"score.xml", MimeType::UNRECOGNIZED},
      {"sheet.xls", MimeType::UNRECOGNIZED},     {"export.doc", MimeType::DOC},
      {"export.docx", MimeType::DOCX},           {"photo.jpe", MimeType::JPEG},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(getMimeTypeFromPath(path), type) << path;
}

TEST(MimeTypes, FromTypeName) {
  const std::pair<const char*, MimeType> cases[] = {
      {"image/jpeg", MimeType::JPEG},       {"image/jpg", MimeType::JPEG},
      {"TEXT/HTML", MimeType::HTML},        {"IMAGE/PNG", MimeType::PNG},
      {"application/json", MimeType::UNRECOGNIZED}, {"", MimeType::UNRECOGNIZED},
      {"Art::GVML ClipFormat", MimeType::OFFICE_CLIPBOARD},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(getMimeTypeFromTypeName(name), type) << name;
}

TEST(MimeTypes, NamesExtensionsAndClasses) {
  EXPECT_EQ(getFileExtensions(MimeType::JPEG), ".jpg,.jpeg,.jpe");
  EXPECT_EQ(getFileExtensions(MimeType::TEXT), ".txt");
  EXPECT_EQ(getName(MimeType::DOC), getName(MimeType::DOCX));
  EXPECT_EQ(getName(MimeType::XLS), getName(MimeType::XLSX));
  EXPECT_EQ(getName(MimeType::SHAPE), "");
  EXPECT_EQ(getTypeName(MimeType::SHAPE), "application/vnd.velinor.shape");
  EXPECT_EQ(getFileExtensionList(MimeType::SHAPE), std::vector<std::string>{""});
  EXPECT_EQ(getFileExtensions(MimeType::SHAPE), "");
  EXPECT_TRUE(isTextual(MimeType::TAVN));
  EXPECT_FALSE(isTextual(MimeType::JPEG));
  EXPECT_TRUE(isImage(MimeType::SVG));
  EXPECT_FALSE(isImage(MimeType::PDF));
  const MimeType twoKinds = static_cast<MimeType>(static_cast<uint32_t>(MimeType::PDF) | 4096u);
  for (MimeType odd : {MimeType::UNRECOGNIZED, twoKinds}) {
    EXPECT_EQ(getName(odd), "");
    EXPECT_EQ(getTypeName(odd), "");
    EXPECT_EQ(getFileExtensions(odd), "");
    EXPECT_EQ(getFileExtensionList(odd), std::vector<std::string>{""});
    EXPECT_EQ(getTypeNames(odd), std::vector<std::string>{""});
    EXPECT_FALSE(isTextual(odd));
    EXPECT_FALSE(isImage(odd));
  }
}

}  // namespace
