#include <clocale>
#include <string>

#include "engine_fixture.h"
#include "qe/io.h"

using namespace testmodule;

namespace {

class PrintFormatters : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    api = static_cast<const QeIPrintFormatter*>(qeGetInterface(engine, QE_IPrintFormatter));
    strings = static_cast<const QeIStringPrintFormatter*>(qeGetInterface(engine, QE_IStringPrintFormatter));
    ASSERT_TRUE(api && strings);
  }
  _qeReference* stringFormatter(QeEolType eol) {
    const QeStringPrintFormatterParameters block{0, eol};
    return qeCreateObjectEx(engine, QE_StringPrintFormatter, &block, sizeof block);
  }
  const QeIPrintFormatter* api = nullptr;
  const QeIStringPrintFormatter* strings = nullptr;
};

TEST_F(PrintFormatters, FormatPrintfConversionsAndEngineObjects) {
  _qeReference* formatter = stringFormatter(QE_EOL_UNIX);
  _qeReference* thing = qeCreateObject(engine, kSubThing);
  ASSERT_TRUE(formatter && thing);
  ASSERT_EQ(api->print(engine, formatter, "%d|%5.2f|%s|%x|%%|%lld|%*d|", -3, 2.5, "ab", 255u, 1LL << 40, 4, 7), 1)
      << message();
  ASSERT_EQ(api->print(engine, formatter, "%!p", thing), 1);
  EXPECT_STREQ(strings->toString(engine, formatter), "-3| 2.50|ab|ff|%|1099511627776|   7|[object of type 9002]");
  ASSERT_EQ(strings->clear(engine, formatter), 1);
  EXPECT_STREQ(strings->toString(engine, formatter), "");
  EXPECT_EQ(api->print(engine, formatter, "%!p", reinterpret_cast<_qeReference*>(8)), 0);
  EXPECT_EQ(error(), QE_NO_SUCH_REFERENCE);
  EXPECT_EQ(api->print(engine, formatter, "%y"), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  qeReleaseObject(engine, thing);
  qeReleaseObject(engine, formatter);
}

TEST_F(PrintFormatters, LineEndsFollowTheEolType) {
  const struct {
    QeEolType eol;
    const char* text;
  } cases[] = {{QE_EOL_UNIX, "a\nb"}, {QE_EOL_WINDOWS, "a\r\nb"}, {QE_EOL_MAC, "a\rb"}};
  for (const auto& c : cases) {
    _qeReference* formatter = stringFormatter(c.eol);
    api->print(engine, formatter, "a\nb");
    EXPECT_STREQ(strings->toString(engine, formatter), c.text);
    qeReleaseObject(engine, formatter);
  }
}

TEST_F(PrintFormatters, NumbersDoNotFollowTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  _qeReference* formatter = stringFormatter(QE_EOL_UNIX);
  api->print(engine, formatter, "%g", 1.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_STREQ(strings->toString(engine, formatter), "1.5");
  qeReleaseObject(engine, formatter);
}

std::string gWritten;
uint32_t collect(const void* bytes, uint32_t count, void*) {
  gWritten.append(static_cast<const char*>(bytes), count);
  return count;
}
uint32_t refuse(const void*, uint32_t, void*) { return 0; }

TEST_F(PrintFormatters, WriterFormattersHandTheirTextToTheWriteFunction) {
  gWritten.clear();
  const QePrintFormatterWriteParameters block{collect, nullptr, 0, QE_EOL_WINDOWS};
  _qeReference* formatter = qeCreateObjectEx(engine, QE_PrintFormatter, &block, sizeof block);
  ASSERT_NE(formatter, nullptr) << message();
  api->print(engine, formatter, "x=%d\n", 4);
  ASSERT_EQ(api->flush(engine, formatter), 1);
  EXPECT_EQ(gWritten, "x=4\r\n");
  EXPECT_EQ(api->successful(engine, formatter), 1);
  EXPECT_EQ(strings->toString(engine, formatter), nullptr) << "not a string formatter";
  qeReleaseObject(engine, formatter);

  const QePrintFormatterWriteParameters refusing{refuse, nullptr, 0, QE_EOL_UNIX};
  formatter = qeCreateObjectEx(engine, QE_PrintFormatter, &refusing, sizeof refusing);
  api->print(engine, formatter, "lost");
  EXPECT_EQ(api->flush(engine, formatter), 0);
  EXPECT_EQ(error(), QE_IO_FAILURE);
  EXPECT_EQ(api->successful(engine, formatter), 0);
  qeReleaseObject(engine, formatter);
}

}  // namespace
