// Charsets as clients call them (interface 151).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qe/text.h"

namespace {

class CharsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
    api = static_cast<const QeICharsetPriv*>(qeGetInterface(engine, QE_ICharsetPriv));
    ASSERT_NE(api, nullptr);
    utf8 = qeCreateObjectEx(engine, QE_Charset, "UTF-8", 4);
    ASSERT_NE(utf8, nullptr);
  }
  void TearDown() override {
    qeReleaseObject(engine, utf8);
    qeDestroyEngine(engine);
  }
  std::vector<uint32_t> boundaries(const std::string& text) {
    const _qeString record{text.data(), static_cast<int32_t>(text.size())};
    const int32_t count = api->getGraphemeClusterBoundaries(engine, utf8, &record, nullptr, 0);
    std::vector<uint32_t> ends(static_cast<size_t>(count));
    EXPECT_EQ(api->getGraphemeClusterBoundaries(engine, utf8, &record, ends.data(), count), count);
    return ends;
  }

  _qeReference* engine = nullptr;
  const QeICharsetPriv* api = nullptr;
  _qeReference* utf8 = nullptr;
};

TEST_F(CharsetTest, GraphemeClustersEndAfterCombiningMarksAndModifiers) {
  EXPECT_EQ(boundaries("e\xCC\x81x"), (std::vector<uint32_t>{3, 4}));  // e + combining acute, x
  // Waving hand with a skin-tone modifier is one cluster of 8 bytes.
  EXPECT_EQ(boundaries("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD!"), (std::vector<uint32_t>{8, 9}));
  EXPECT_TRUE(boundaries("").empty());
}

TEST_F(CharsetTest, LowerCasesInPlace) {
  std::string text = "\xC3\x84PFEL Und BIRNEN";
  const _qeString input{text.data(), static_cast<int32_t>(text.size())};
  _qeString output{text.data(), static_cast<int32_t>(text.size())};
  const _qeString none{"", 0};
  ASSERT_TRUE(api->toLowercase(engine, utf8, &none, &input, &output));
  text.resize(static_cast<size_t>(output.byteCount));
  EXPECT_EQ(text, "\xC3\xA4pfel und birnen");
}

TEST_F(CharsetTest, ConvertMeasuresThenFills) {
  _qeReference* utf16 = qeCreateObjectEx(engine, QE_Charset, "UTF-16LE", 4);
  ASSERT_NE(utf16, nullptr);
  const std::string text("h\0i\0", 4);
  const _qeString input{text.data(), 4};
  _qeString output{nullptr, 0};
  ASSERT_TRUE(api->convert(engine, utf16, &input, nullptr, &output));
  EXPECT_EQ(output.byteCount, 2);
  char room[8] = {};
  output = _qeString{room, sizeof room};
  ASSERT_TRUE(api->convert(engine, utf16, &input, nullptr, &output));
  EXPECT_EQ(std::string(room, static_cast<size_t>(output.byteCount)), "hi");
  const _qeString empty{nullptr, 0};
  output = _qeString{nullptr, 0};
  EXPECT_TRUE(api->convert(engine, utf16, &empty, nullptr, &output));
  EXPECT_EQ(output.byteCount, 0);
  qeReleaseObject(engine, utf16);
}

TEST_F(CharsetTest, UnknownNamesAreRefused) {
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Charset, "NO-SUCH-CHARSET", 4), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
}

}  // namespace
