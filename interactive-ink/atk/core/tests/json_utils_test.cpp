#include <gtest/gtest.h>

#include <stdexcept>

#include "atk/core/json_utils.h"
#include "ink_tables.h"
#include "velinor/engine/error.h"

namespace {

using atk::core::JsonUtils;
using velinor::json::Json;

class JsonUtilsTest : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(JsonUtilsTest, Addresses) {
  const Json items = Json::parse(R"({"items": [10, 20]})");
  for (const char* address : {"items[1]", "items[ 1]", "items[+1]"})
    EXPECT_EQ(JsonUtils::getJson(items, address).getIntegerValue(), 20) << address;
  try {
    JsonUtils::getJson(items, "items[x]");
    ADD_FAILURE();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "stoi");
  }
  try {
    JsonUtils::getJson(items, "items[1");
    ADD_FAILURE();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "invalid JSON address (bracket not closed)");
  }
  EXPECT_TRUE(JsonUtils::getJson(items, "missing[0]").isNull());
  EXPECT_THROW(JsonUtils::getJson(items, "items[5]"), velinor::engine::EngineError);
  const Json nested = Json::parse(R"({"a": {"b": [{"c": true}]}})");
  EXPECT_TRUE(JsonUtils::getJson(nested, "a.b[0].c").getBooleanValue());
  EXPECT_TRUE(JsonUtils::getJson(nested, "a.x.c").isNull());
  EXPECT_EQ(JsonUtils::split("a..b", '.'), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(JsonUtilsTest, PutsAndGetters) {
  const Json root = Json::createObject();
  JsonUtils::put(root, "a.b.c", 1.5);
  JsonUtils::put(root, "a.b.c", 2.0);
  EXPECT_EQ(JsonUtils::doubleValue(root, "a.b.c", 0), 2.0);
  EXPECT_EQ(JsonUtils::toString(root).find("1.5"), std::string::npos);
  const Json one = Json::parse(R"({"a": 1})");
  try {
    JsonUtils::put(one, "a", true);
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Json doesn't contain a boolean entry");
  }
  EXPECT_THROW(JsonUtils::put(one, "a", "text"), std::runtime_error);
  EXPECT_EQ(JsonUtils::integerValue(one, "a", 0), 1);
  JsonUtils::put(root, "x[0]", 1.0);
  EXPECT_FALSE(root.getObjectEntryValue("x[0]").isNull());

  EXPECT_EQ(JsonUtils::doubleValue(Json::createObject(), "size", 7.0), 7.0);
  EXPECT_THROW(JsonUtils::doubleValue(Json::parse(R"({"size": "7"})"), "size", 7.0), std::runtime_error);
  EXPECT_EQ(JsonUtils::doubleValue(Json::createObject(), "a..b", 3.0), 3.0);
  EXPECT_THROW(JsonUtils::doubleValue(Json::parse(R"({"a": {}})"), "a..b", 3.0), std::invalid_argument);

  struct RectCase {
    const char* text;
    const char* error;  // null: reads 1, 2, 3, 4
  };
  for (const RectCase& c : {RectCase{"[1, 2, 3]", "Json array has an invalid size"}, RectCase{"[1, 2, 3, 4, 5]", nullptr},
                            RectCase{R"([1, 2, "3", 4])", "Json array doesn't contain number"}}) {
    const Json holder = Json::createObject();
    holder.putObjectEntry("r", Json::parse(c.text));
    try {
      const atk::core::Rectangle r = JsonUtils::rectValue(holder, "r", {});
      EXPECT_EQ(c.error, nullptr) << c.text;
      EXPECT_TRUE(r.strictlyEquals({1, 2, 3, 4}));
    } catch (const std::runtime_error& error) {
      ASSERT_NE(c.error, nullptr) << c.text;
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  const Json anchors = Json::parse(R"({"odd": [7, 0.5, 9], "pair": [7, 0.5]})");
  EXPECT_THROW(JsonUtils::anchorArrayValue(anchors, "odd"), std::runtime_error);
  EXPECT_EQ(JsonUtils::anchorArrayValue(anchors, "pair"), (std::list<std::pair<long long, float>>{{7, 0.5f}}));
  EXPECT_TRUE(JsonUtils::anchorArrayValue(anchors, "none").empty());
  JsonUtils::put(root, "points", std::vector<atk::core::Point>{{1, 2}, {3, 4}});
  const auto points = JsonUtils::pointArrayValue(root, "points");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].y, 4.0f);
}

TEST_F(JsonUtilsTest, MergeAndEquivalence) {
  const Json into = Json::parse(R"({"b": {"d": 3}})");
  EXPECT_TRUE(JsonUtils::merge(Json::parse(R"({"a": 1, "b": {"c": 2}})"), into));
  EXPECT_TRUE(JsonUtils::equivalent(into, Json::parse(R"({"a": 1, "b": {"d": 3, "c": 2}})")));
  EXPECT_TRUE(JsonUtils::merge(Json::parse(R"({"a": 1})"), Json::parse(R"({"a": 1})")));
  EXPECT_FALSE(JsonUtils::merge(Json::createObject(), into));
  try {
    JsonUtils::merge(Json::parse(R"({"a": 1})"), Json::parse(R"({"a": "x"})"));
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "invalid configuration");
  }
  const Json list = Json::parse(R"({"list": [1, 2, 3]})");
  JsonUtils::merge(Json::parse(R"({"list": [1]})"), list);
  EXPECT_TRUE(JsonUtils::equivalent(list, Json::parse(R"({"list": [1]})")));

  const std::tuple<const char*, const char*, bool> cases[] = {
      {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})", true},
      {R"({"a": 1})", R"({"a": 1, "b": 2})", false},
      {R"({"a": 1, "b": 2})", R"({"a": 1})", false},
      {"[1, 2]", "[2, 1]", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(JsonUtils::equivalent(Json::parse(a), Json::parse(b)), same) << a;
  EXPECT_TRUE(JsonUtils::equivalent(Json(), Json()));
}

TEST_F(JsonUtilsTest, Differences) {
  const auto differences = [](const Json& a, const Json& b) {
    std::vector<std::string> reported;
    JsonUtils::diff(a, b, [&](const std::string& address, Json x, Json y) {
      reported.push_back(address + ":" + (x.isNull() ? "-" : "x") + (y.isNull() ? "-" : "y"));
    });
    return reported;
  };
  using Reports = std::vector<std::string>;
  EXPECT_EQ(differences(Json::parse(R"({"a": 1, "b": [1, 2]})"), Json::parse(R"({"a": 1.0000001, "b": [1], "c": null})")),
            (Reports{"b[1]:x-", "c:-y"}));
  const std::tuple<double, double, size_t> numbers[] = {
      {0, 2e-7, 1}, {0, 1e-7, 0}, {1000, 1000.0002, 0}, {1000, 1000.0003, 1}};
  for (const auto& [x, y, count] : numbers)
    EXPECT_EQ(differences(Json::createNumber(x), Json::createNumber(y)).size(), count) << x << " " << y;
  EXPECT_EQ(differences(Json::createNumber(1), Json::createString("1")), (Reports{":xy"}));
  EXPECT_EQ(differences(Json::parse("[[1]]"), Json::parse("[[2]]")), (Reports{"[0][0]:xy"}));
  EXPECT_TRUE(differences(Json(), Json()).empty());
}

TEST_F(JsonUtilsTest, StringArrays) {
  const std::string text = JsonUtils::stringArrayToJson({"a", "b"});
  EXPECT_EQ(JsonUtils::jsonToStringArray(text), (std::vector<std::string>{"a", "b"}));
  for (const char* bad : {"[1]", R"({"a": "b"})"}) EXPECT_THROW(JsonUtils::jsonToStringArray(bad), std::runtime_error);
  EXPECT_THROW(JsonUtils::jsonToStringArray("[oops"), velinor::engine::EngineError);
}

}  // namespace
