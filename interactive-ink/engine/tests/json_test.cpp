#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counted_tables.h"
#include "generic_engine.h"
#include "velinor/io/print_formatter.h"
#include "velinor/json/json.h"

namespace {

using counted_tables::counts;
using velinor::engine::EngineError;
using velinor::json::IJson;
using velinor::json::Json;
using velinor::json::JsonObjectIterator;
using velinor::json::JsonType;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(JsonType, Names) {
  EXPECT_STREQ(to_string(JsonType::JSON_NULL), "JsonType::JSON_NULL");
  EXPECT_STREQ(to_string(JsonType::JSON_BOOLEAN), "JsonType::JSON_BOOLEAN");
  EXPECT_STREQ(to_string(JsonType::JSON_ARRAY), "JsonType::JSON_ARRAY");
  EXPECT_STREQ(to_string(static_cast<JsonType>(6)), "Failure is not an option, yet here we are.");
  EXPECT_STREQ(to_string(static_cast<JsonType>(-1)), "Failure is not an option, yet here we are.");
}

TEST(Json, MissingKeyOrPathIsAValidEmptyJson) {
  auto context = generic_engine::context();
  const Json object = Json::parse(R"({"a": {"b": 1}})");
  for (const auto& found : {object.getObjectEntryValue_("missing"), object.getValueForPath_("a.missing"),
                            object.getValueForPath_("x.y.z")}) {
    EXPECT_TRUE(found.valid);
    EXPECT_TRUE(found.value.isNull());
  }
  EXPECT_EQ(object.getValueForPath("a.b").getIntegerValue(), 1);

  // A real failure is no empty result: the lookup on a number.
  const auto failed = Json::createNumber(1).getObjectEntryValue_("a");
  EXPECT_FALSE(failed.valid);
  EXPECT_NE(failed.engineError.code, 0);
  EXPECT_NE(std::string(failed.engineError.what()).find(": getObjectEntryValue_: "), std::string::npos);
  const auto failedPath = Json().getValueForPath_("a.b");
  EXPECT_FALSE(failedPath.valid);
  EXPECT_NE(std::string(failedPath.engineError.what()).find(": getValueForPath_: "), std::string::npos);
}

TEST(Json, StringsUpTo32BytesTakeOneCall) {
  auto context = generic_engine::context();
  const struct {
    std::string text;
    int calls;
  } cases[] = {{"", 1}, {std::string(32, 'a'), 1}, {std::string(33, 'b'), 2}, {std::string(500, 'c'), 2}};
  for (const auto& c : cases) {
    const Json value = Json::createString(c.text);
    const int before = counts().getStringValue.load();
    EXPECT_EQ(value.getStringValue(), c.text);
    EXPECT_EQ(counts().getStringValue.load() - before, c.calls) << c.text.size() << " bytes";
  }
}

TEST(Json, ArraysAppendAtMinusOneAndAtTheirLength) {
  auto context = generic_engine::context();
  for (const bool byIndex : {false, true}) {
    const Json array = Json::createArray();
    for (int i = 0; i < 3; ++i) array.insertArrayValueAt(byIndex ? i : -1, Json::createInteger(i * 10));
    ASSERT_EQ(array.getArrayLength(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(array.getArrayValueAt(i).getIntegerValue(), i * 10);
    array.removeArrayValueAt(0);
    EXPECT_EQ(array.getArrayValueAt(0).getIntegerValue(), 10);
  }
  EXPECT_FALSE(Json::createArray().getArrayValueAt_(0).valid);
}

TEST(Json, PutReplacesAndChildrenAreTheStoredValues) {
  auto context = generic_engine::context();
  const Json parent = Json::createObject();
  parent.putObjectEntry("k", Json::createString("old"));
  parent.putObjectEntry("k", Json::createString("new"));
  EXPECT_EQ(parent.getObjectEntryValue("k").getStringValue(), "new");

  parent.putObjectEntry("child", Json::createObject());
  const Json child = parent.getObjectEntryValue("child");
  child.putObjectEntry("x", Json::createBoolean(true));
  EXPECT_TRUE(parent.getBooleanValueForPath("child.x"));
  parent.removeObjectEntry("k");
  EXPECT_TRUE(parent.getObjectEntryValue("k").isNull());
}

TEST(Json, PathSettersAndGettersWithDefaults) {
  auto context = generic_engine::context();
  const Json metadata = Json::createObject();
  metadata.setNumberValueForPath("qorvi-metadata.renderer.stroker.real-pressure-factor", 0.5);
  EXPECT_EQ(metadata.getNumberValueForPath("qorvi-metadata.renderer.stroker.real-pressure-factor"), 0.5);
  metadata.setStringValueForPath("title", "Notes");
  metadata.setBooleanValueForPath("flags.done", true);
  metadata.setIntegerValueForPath("version", 9007199254740993LL);  // not a double
  metadata.setValueForPath("list", Json::createArray());
  EXPECT_EQ(metadata.getStringValueForPath("title"), "Notes");
  EXPECT_EQ(metadata.getIntegerValueForPath("version"), 9007199254740993LL);
  EXPECT_EQ(metadata.getValueForPath("list").getType(), JsonType::JSON_ARRAY);

  const auto empty = metadata.getStringValueForPath2_("page.missing", "");
  ASSERT_TRUE(empty.valid);
  EXPECT_EQ(empty.value, "");
  const std::string longDefault(40, 'd');
  const int before = counts().getStringValueForPath2.load();
  EXPECT_EQ(metadata.getStringValueForPath2("page.missing", longDefault), longDefault);
  EXPECT_EQ(counts().getStringValueForPath2.load() - before, 2);
  EXPECT_EQ(metadata.getStringValueForPath2("title", "x"), "Notes");
  EXPECT_EQ(metadata.getNumberValueForPath2("nothing", 2.5), 2.5);
  EXPECT_TRUE(metadata.getBooleanValueForPath2("flags.missing", true));
  EXPECT_EQ(metadata.getIntegerValueForPath2("version", 1), 9007199254740993LL);
  EXPECT_EQ(metadata.getIntegerValueForPath2("nothing", -3), -3);

  metadata.removeValueForPath("flags.done");
  EXPECT_TRUE(metadata.getValueForPath("flags.done").isNull());
}

TEST(Json, InvalidTextIsAnInvalidArgument) {
  auto context = generic_engine::context();
  for (const std::string& text : {std::string("{\"a\": }"), std::string(""), std::string(100000, '[')}) {
    const auto parsed = Json::parse_(text);
    EXPECT_FALSE(parsed.valid);
    EXPECT_TRUE(parsed.value.isNull());
    EXPECT_EQ(parsed.engineError.code, 0x01000000) << text.substr(0, 10);
    EXPECT_TRUE(startsWith(parsed.engineError.what(), "INVALID_ARGUMENT: parse_: "));
  }
  EXPECT_THROW(Json::parse("nope"), EngineError);
}

TEST(Json, PrintedObjectParsesBackEqual) {
  auto context = generic_engine::context();
  const Json object = Json::parse(R"({"name": "caf\u00e9 \"q\"", "n": [1, 2.5, -3e-7, true, null], "o": {}})");
  velinor::io::StringPrintFormatter formatter(velinor::io::EolType::UNIX);
  formatter.print("%!p", object.reference());
  const std::string text = formatter.toString_().get();  // no flush
  const Json back = Json::parse(text);
  EXPECT_TRUE(back.equals(object)) << text;
  EXPECT_FALSE(back.equals(Json::parse(R"({"name": "x"})")));

  ASSERT_TRUE(formatter.clear_().valid);
  EXPECT_EQ(formatter.toString_().get(), "");
}

TEST(Json, ScalarsTimestampsAndIdentifiers) {
  auto context = generic_engine::context();
  EXPECT_EQ(Json::createNull().getType(), JsonType::JSON_NULL);
  EXPECT_EQ(Json::createNumber(0.25).getNumberValue(), 0.25);
  EXPECT_FALSE(Json::createBoolean(false).getBooleanValue());
  EXPECT_EQ(Json::createInteger(-7).getNumberValue(), -7.0);

  const long long stamp = 1709296205250000LL;
  const Json text = Json::createStringFromTimestamp(stamp);
  EXPECT_EQ(text.getType(), JsonType::JSON_STRING);
  EXPECT_EQ(text.getStringValueAsTimestamp(), stamp);

  const std::string first = Json::generateUUID().getStringValue();
  EXPECT_EQ(first.size(), 36u);
  EXPECT_NE(first, Json::generateUUID().getStringValue());

  // An empty Json goes to the engine, which refuses it.
  const auto none = Json().getType_();
  EXPECT_FALSE(none.valid);
  EXPECT_NE(std::string(none.engineError.what()).find(": getType_: "), std::string::npos);
  EXPECT_FALSE(Json::createString("x").getNumberValue_().valid);
}

TEST(JsonObjectIterator, VisitsTheEntriesInOrder) {
  auto context = generic_engine::context();
  const Json object = Json::parse(R"({"first": 1, "a key longer than thirty-two bytes!": "v", "last": [1]})");
  std::vector<std::string> keys;
  for (JsonObjectIterator it = object.getObjectEntries(); !it.isAtEnd(); it.next()) {
    keys.push_back(it.getKey());
    EXPECT_FALSE(it.getValue().isNull());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"first", "a key longer than thirty-two bytes!", "last"}));

  const JsonObjectIterator empty = Json::createObject().getObjectEntries();
  EXPECT_TRUE(empty.isAtEnd());
  EXPECT_FALSE(empty.getValue_().valid);
  EXPECT_FALSE(Json::createArray().getObjectEntries_().valid);
}

TEST(IJson, MakesTheSameCallsOnAnyJsonObject) {
  auto context = generic_engine::context();
  const Json object = Json::createObject();
  const IJson view(object);
  ASSERT_TRUE(view.putObjectEntry_("k", Json::createInteger(4)).valid);
  EXPECT_EQ(object.getObjectEntryValue("k").getIntegerValue(), 4);
  EXPECT_TRUE(view.equals(object));
  EXPECT_EQ(view.getType(), JsonType::JSON_OBJECT);
}

}  // namespace
