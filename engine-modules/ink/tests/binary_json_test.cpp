// Binary JSON of the core (3009), as the codecs reach it from a module: over stream holders on real files.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdlib.h>

#include "ink_engine.h"
#include "qe/codec.h"
#include "qe/fs.h"
#include "qe/io.h"
#include "qe/json.h"
#include "qe/text.h"

namespace inktest {
namespace {

using Bytes = std::string;

class BinaryJsonTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    char pattern[] = "/tmp/ink_bjson_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    file = std::string(pattern) + "/value.bj";
    folder = pattern;
    s = qeServices(context);
    codec = s->holds->retainObject(context, s->types->createObject(context, QE_BinaryJson));
    ASSERT_NE(codec, nullptr);
  }
  void TearDown() override {
    s->holds->releaseObject(context, codec);
    std::system(("rm -rf '" + folder + "'").c_str());
    InkEngineTest::TearDown();
  }
  const QeBinaryJsonMethods* methods() const { return static_cast<const QeBinaryJsonMethods*>(*(void**)codec); }

  // Writes the value (JSON text, or null for none) and answers the file's bytes; "!" when refused.
  Bytes encode(const char* json) {
    void* value = json ? s->holds->retainObject(context, s->json->parseValue(context, json, -1)) : nullptr;
    void* stream = s->files->open(context, s->files->getDefaultFileSystem(context), file.c_str(), QE_OPEN_WRITE);
    void* holder = s->files->newStreamHolder(context, stream);
    const bool ok = methods()->write(context, codec, holder, value) != 0;
    s->holds->releaseObject(context, holder);
    s->holds->releaseObject(context, stream);
    if (value) s->holds->releaseObject(context, value);
    if (!ok) return "!";
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Reads the bytes back and answers the value's JSON text; "!" when refused.
  std::string decode(const Bytes& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    void* stream = s->files->open(context, s->files->getDefaultFileSystem(context), file.c_str(), QE_OPEN_READ);
    void* holder = s->files->newStreamHolder(context, stream);
    void* value = s->holds->retainObject(context, methods()->read(context, codec, holder));
    s->holds->releaseObject(context, holder);
    s->holds->releaseObject(context, stream);
    if (!value) return "!";
    const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
    void* formatter = s->holds->retainObject(
        context, s->types->createObjectWithParams(context, QE_StringPrintFormatter, &block, sizeof block));
    s->json->writeValue(context, value, formatter, 0);
    int32_t length = 0;
    const char* text = s->output->text(context, formatter, &length);
    std::string out(text, static_cast<size_t>(length));
    s->holds->releaseObject(context, formatter);
    s->holds->releaseObject(context, value);
    return out;
  }

  const QeServiceDirectory* s = nullptr;
  void* codec = nullptr;
  std::string file, folder;
};

Bytes u32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST_F(BinaryJsonTest, FieldsAreLittleEndianWithTheirTags) {
  EXPECT_EQ(encode(nullptr), Bytes(1, '\0'));
  EXPECT_EQ(encode("[1,\"x\"]"), "\x05" + u32(2) + "\x06" + Bytes("\x01\0\0\0\0\0\0\0", 8) + "\x01" + u32(1) + "x");
  EXPECT_EQ(encode("{\"t\":true}"), "\x04" + u32(1) + u32(1) + "t\x03\x01");
  EXPECT_EQ(encode("0.5"), Bytes("\x02\0\0\0\0\0\0\xe0\x3f", 9));
}

TEST_F(BinaryJsonTest, ValuesComeBackExactly) {
  for (const char* json : {"null", "{\"a\":[1,2.5,true,false,null,\"h\xc3\xa9\"],\"b\":{},\"c\":-9007199254740993}",
                           "[[],[[]],{\"\":\"\"}]", "1e-300"}) {
    SCOPED_TRACE(json);
    const Bytes bytes = encode(json);
    ASSERT_NE(bytes, "!") << message();
    void* expected = s->json->parseValue(context, json, -1);
    void* holdExpected = s->holds->retainObject(context, expected);
    const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
    void* formatter = s->holds->retainObject(
        context, s->types->createObjectWithParams(context, QE_StringPrintFormatter, &block, sizeof block));
    s->json->writeValue(context, holdExpected, formatter, 0);
    int32_t length = 0;
    const char* text = s->output->text(context, formatter, &length);
    EXPECT_EQ(decode(bytes), std::string(text, static_cast<size_t>(length)));
    s->holds->releaseObject(context, formatter);
    s->holds->releaseObject(context, holdExpected);
  }
}

TEST_F(BinaryJsonTest, BadInputIsRefusedWithoutLargeAllocations) {
  const Bytes whole = encode("{\"a\":[1,\"xyz\",{\"b\":null}],\"c\":2.5}");
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(decode(whole.substr(0, n)), "!");
  }
  EXPECT_EQ(decode("\x01" + u32(0xFFFFFFFF) + "abc"), "!");            // a text longer than the file
  EXPECT_EQ(decode("\x05" + u32(0x10000000) + Bytes(200, '\0')), "!");  // more elements than bytes
  EXPECT_EQ(decode("\x04" + u32(1) + u32(0xFFFFFFFF) + "a"), "!");       // a member name longer than the file
  EXPECT_EQ(decode("\x01" + u32(1) + "\xff"), "!");                      // not UTF-8
  EXPECT_EQ(decode("\x07"), "!");                                        // no such tag
  Bytes deep;
  for (int k = 0; k < 100000; ++k) deep += "\x05" + u32(1);
  EXPECT_EQ(decode(deep + Bytes(1, '\0')), "!");
  EXPECT_NE(error(), 0);
}

}  // namespace
}  // namespace inktest
