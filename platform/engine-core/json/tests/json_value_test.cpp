#include <gtest/gtest.h>

#include <string>

#include "qe/io.h"
#include "qe/json.h"

namespace {

class JsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
    api = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
    ASSERT_NE(api, nullptr);
  }
  void TearDown() override {
    for (_qeReference* reference : owned) qeReleaseObject(engine, reference);
    qeDestroyEngine(engine);
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  _qeReference* parse(const std::string& text) {
    const _qeString record{text.data(), static_cast<int32_t>(text.size())};
    return keep(api->parse(engine, nullptr, &record));
  }
  std::string print(_qeReference* value) {
    QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
    _qeReference* formatter = qeCreateObjectEx(engine, QE_StringPrintFormatter, &block, sizeof block);
    auto* printer = static_cast<const QeIPrintFormatter*>(qeGetInterface(engine, QE_IPrintFormatter));
    auto* strings = static_cast<const QeIStringPrintFormatter*>(qeGetInterface(engine, QE_IStringPrintFormatter));
    EXPECT_TRUE(printer->print(engine, formatter, "%!p", value));
    std::string text = strings->toString(engine, formatter);
    qeReleaseObject(engine, formatter);
    return text;
  }
  _qeReference* member(_qeReference* object, const std::string& key) {
    const _qeString record{key.data(), static_cast<int32_t>(key.size())};
    return keep(api->getObjectEntryValue(engine, object, nullptr, &record));
  }
  int64_t integer(_qeReference* value) {
    int64_t number = -999;
    EXPECT_TRUE(api->getIntegerValue(engine, value, &number));
    return number;
  }

  _qeReference* engine = nullptr;
  const QeIJson* api = nullptr;
  std::vector<_qeReference*> owned;
};

TEST_F(JsonTest, PrintedTextParsesBackEqual) {
  _qeReference* value = parse(R"({"b":[1,2.5,"x\n",true,null],"a":{"z":-7,"big":9007199254740993}})");
  ASSERT_NE(value, nullptr);
  const std::string text = print(value);
  EXPECT_EQ(text, R"({"b":[1,2.5,"x\n",true,null],"a":{"z":-7,"big":9007199254740993}})");
  _qeReference* again = parse(text);
  EXPECT_EQ(api->equals(engine, value, again), 1);
}

TEST_F(JsonTest, IntegersStayApartFromReals) {
  _qeReference* value = parse(R"([9007199254740993, 2.0])");
  _qeReference* first = keep(api->getArrayValueAt(engine, value, 0));
  EXPECT_EQ(integer(first), 9007199254740993LL);
  EXPECT_EQ(print(value), "[9007199254740993,2.0]");
}

TEST_F(JsonTest, InvalidTextIsAnInvalidArgument) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "\"\\x\"", "[1] 2"}) {
    EXPECT_EQ(parse(text), nullptr) << text;
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT) << text;
  }
}

// Only white space may follow the value; the whole text counts by its length, a NUL byte included.
TEST_F(JsonTest, NothingButWhiteSpaceFollowsTheValue) {
  const struct {
    std::string text;
    const char* offset;  // where the message says the fault is
  } refused[] = {
      {std::string("123\0", 4), "at byte 3"},
      {std::string("123\0abc", 7), "at byte 3"},
      {std::string("[1] \0 ", 6), "at byte 4"},
      {std::string("\"a\"\0\"b\"", 7), "at byte 3"},
      {"123x", "at byte 3"},
      {"[1] [2]", "at byte 4"},
      {"{} {}", "at byte 3"},
      {"[1]]", "at byte 3"},
      {"1 2", "at byte 2"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(parse(c.text), nullptr) << c.text.size();
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
    const std::string message = qeGetErrorMessage(engine);
    EXPECT_NE(message.find(c.offset), std::string::npos) << message;
  }
  for (const char* text : {"123 ", "[1]\n", " {}\t\r\n ", "\"x\"  "}) EXPECT_NE(parse(text), nullptr) << text;
}

// What the reader accepts and refuses beyond the grammar's plain cases (the event parser agrees; a fuzz
// target compares the two).
TEST_F(JsonTest, ReaderEdgesOfTheGrammar) {
  const struct {
    std::string text;
    const char* printed;  // null: refused
  } cases[] = {
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"\"\\ud83d\"", nullptr},
      {"\"\\ude00\"", nullptr},
      {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"\"\xC3\"", nullptr},
      {"\"\xED\xA0\x80\"", nullptr},
      {"\"\xC0\xAF\"", nullptr},
      {"\"a\tb\"", nullptr},
      {"-0", "0"},
      {"18446744073709551615", "18446744073709551616.0"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1e-400", "0.0"},
      {"5e901", nullptr},
      {"01", nullptr},
      {"1.", nullptr},
      {"-", nullptr},
      {"[1,]", nullptr},
      {"{\"a\":1,}", nullptr},
      {"[tru]", nullptr},
      {" [ { } , [ ] ] ", "[{},[]]"},
  };
  for (const auto& c : cases) {
    _qeReference* value = parse(c.text);
    if (!c.printed) {
      EXPECT_EQ(value, nullptr) << c.text;
      EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT) << c.text;
    } else {
      ASSERT_NE(value, nullptr) << c.text << ": " << qeGetErrorMessage(engine);
      EXPECT_EQ(print(value), c.printed) << c.text;
    }
  }
}

// A name given twice keeps its first place and its last value, in small objects and in large ones.
TEST_F(JsonTest, RepeatedNamesKeepTheFirstPlaceAndTheLastValue) {
  EXPECT_EQ(print(parse(R"({"a":1,"b":2,"a":{"c":3},"b":[4]})")), R"({"a":{"c":3},"b":[4]})");
  std::string many = "{", expected = "{";
  for (int i = 0; i < 1000; ++i) {
    many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    expected += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i == 7 ? -1 : i);
  }
  many += ",\"k7\":-1}";
  expected += "}";
  EXPECT_EQ(print(parse(many)), expected);
}

// Values read from text may outlive the document they came in, one by one, in any order.
TEST_F(JsonTest, ValuesReadFromTextOutliveTheirDocument) {
  std::string text = "{";
  for (int i = 0; i < 5000; ++i)
    text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":{\"n\":" + std::to_string(i) + ",\"s\":\"a text longer than a short one " +
            std::to_string(i) + "\"}";
  text += "}";
  const _qeString record{text.data(), static_cast<int32_t>(text.size())};
  _qeReference* root = api->parse(engine, nullptr, &record);
  ASSERT_NE(root, nullptr);
  std::vector<std::pair<int, _qeReference*>> kept;
  for (int i : {0, 1, 700, 2500, 4999}) kept.emplace_back(i, member(root, "k" + std::to_string(i)));
  qeReleaseObject(engine, root);
  for (const auto& [i, value] : kept) {
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(integer(member(value, "n")), i);
    EXPECT_EQ(print(member(value, "s")), "\"a text longer than a short one " + std::to_string(i) + "\"");
  }
  // A kept value goes into a new tree and changes there.
  _qeReference* fresh = parse("{}");
  const _qeString key{"v", 1};
  EXPECT_TRUE(api->putObjectEntry(engine, fresh, nullptr, &key, kept[2].second));
  EXPECT_TRUE(api->putObjectEntry(engine, kept[3].second, nullptr, &key, keep(api->createInteger(engine, 9))));
  EXPECT_EQ(print(fresh), R"({"v":{"n":700,"s":"a text longer than a short one 700"}})");
  EXPECT_EQ(print(kept[3].second), R"({"n":2500,"s":"a text longer than a short one 2500","v":9})");
}

TEST_F(JsonTest, DeepNestingIsRefusedNotACrash) {
  EXPECT_EQ(parse(std::string(100000, '[')), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  const std::string deepest = std::string(QE_JSON_MAX_DEPTH, '[') + std::string(QE_JSON_MAX_DEPTH, ']');
  EXPECT_NE(parse(deepest), nullptr);
}

TEST_F(JsonTest, TreesBuiltThroughTheInterfaceKeepTheDepthLimit) {
  _qeReference* current = keep(api->createArray(engine));
  for (int height = 1; height <= QE_JSON_MAX_DEPTH; ++height) {
    _qeReference* outer = keep(api->createArray(engine));
    ASSERT_TRUE(api->insertArrayValueAt(engine, outer, -1, current)) << height;
    current = outer;
  }
  _qeReference* tooDeep = keep(api->createArray(engine));
  EXPECT_FALSE(api->insertArrayValueAt(engine, tooDeep, -1, current));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(print(tooDeep), "[]");
  EXPECT_EQ(print(current).size(), 2u * (QE_JSON_MAX_DEPTH + 1));

  // A path that would nest too deep makes nothing on its way.
  _qeReference* root = parse("{}");
  std::string path = "k";
  for (int i = 0; i < QE_JSON_MAX_DEPTH; ++i) path += ".k";
  const _qeString record{path.data(), static_cast<int32_t>(path.size())};
  EXPECT_FALSE(api->setNumberValueForPath(engine, root, nullptr, &record, 1));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(print(root), "{}");
}

TEST_F(JsonTest, ChildChangesShowInTheParent) {
  _qeReference* root = parse(R"({"child":{"n":1}})");
  _qeReference* child = member(root, "child");
  ASSERT_NE(child, nullptr);
  const std::string key = "n";
  const _qeString record{key.data(), 1};
  EXPECT_TRUE(api->putObjectEntry(engine, child, nullptr, &record, keep(api->createInteger(engine, 5))));
  EXPECT_EQ(print(root), R"({"child":{"n":5}})");
}

TEST_F(JsonTest, MissingKeyIsNullWithoutError) {
  _qeReference* root = parse("{}");
  EXPECT_EQ(member(root, "nothing"), nullptr);
  EXPECT_EQ(qeGetError(engine), 0);
}

TEST_F(JsonTest, ValuesCannotGoIntoThemselves) {
  _qeReference* root = parse(R"({"inner":[]})");
  _qeReference* inner = member(root, "inner");
  EXPECT_FALSE(api->insertArrayValueAt(engine, inner, -1, root));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_FALSE(api->insertArrayValueAt(engine, inner, -1, inner));
  EXPECT_EQ(print(root), R"({"inner":[]})");
}

TEST_F(JsonTest, CloneIsDeep) {
  _qeReference* root = parse(R"({"a":[1]})");
  _qeReference* copy = keep(qeCloneObject(engine, root));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(api->insertArrayValueAt(engine, member(copy, "a"), -1, keep(api->createNull(engine))));
  EXPECT_EQ(print(root), R"({"a":[1]})");
  EXPECT_EQ(print(copy), R"({"a":[1,null]})");
}

TEST_F(JsonTest, PathsCreateObjectsOnTheWayAndDefaultsFillGaps) {
  _qeReference* root = parse("{}");
  const std::string path = "qorvi-metadata.renderer.factor";
  const _qeString record{path.data(), static_cast<int32_t>(path.size())};
  EXPECT_TRUE(api->setNumberValueForPath(engine, root, nullptr, &record, 0.25));
  double number = 0;
  EXPECT_TRUE(api->getNumberValueForPath(engine, root, nullptr, &record, &number));
  EXPECT_EQ(number, 0.25);
  const std::string missing = "no.such.path";
  const _qeString missingRecord{missing.data(), static_cast<int32_t>(missing.size())};
  char buffer[8] = "junk";
  _qeString result{buffer, sizeof buffer};
  const _qeString fallback{"", 0};
  EXPECT_TRUE(api->getStringValueForPath2(engine, root, nullptr, &missingRecord, &result, &fallback));
  EXPECT_EQ(result.byteCount, 0);
}

TEST_F(JsonTest, TimestampsReadBack) {
  for (int64_t stamp : {int64_t{0}, int64_t{1709296205250000}, int64_t{-1}, int64_t{951782400000000}}) {
    _qeReference* value = keep(api->createStringFromTimestamp(engine, stamp));
    int64_t read = 0;
    EXPECT_TRUE(api->getStringValueAsTimestamp(engine, value, &read));
    EXPECT_EQ(read, stamp);
  }
}

}  // namespace
