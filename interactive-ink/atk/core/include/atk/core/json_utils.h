// Conveniences over the engine's JSON values: lookups by JSON address ("a.b[2].c") or key path ("a.b.c",
// keys literal), typed reads with defaults, typed writes that create the objects on the way, merging,
// equivalence and differences.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "atk/core/geometry.h"
#include "velinor/json/json.h"

namespace atk::core {

struct JsonUtils {
  using Json = velinor::json::Json;

  static Json getJson(Json json, const std::string& address);
  static Json getJsonChild(Json json, const std::string& name);
  static Json getJson(Json json, const std::vector<std::string>& keys, unsigned depth);
  static void setJson(Json json, const std::vector<std::string>& keys, Json value, unsigned depth);
  static std::vector<std::string> split(const std::string& text, const char& separator);

  static void put(Json json, const std::string& keyPath, double value);
  static void put(Json json, const std::string& keyPath, long long value);
  static void put(Json json, const std::string& keyPath, bool value);
  static void put(Json json, const std::string& keyPath, const char* value);
  static void put(Json json, const std::string& keyPath, const std::string& value);
  static void put(Json json, const std::string& keyPath, const Rectangle& value);
  static void put(Json json, const std::string& keyPath, const Point& value);
  static void put(Json json, const std::string& keyPath, const std::vector<Point>& value);
  static void put(Json json, const std::string& keyPath, const std::vector<long long>& value);
  static void put(Json json, const std::string& keyPath, const std::list<std::pair<long long, float>>& value);
  static void put(Json json, const std::string& keyPath, const std::vector<float>& value);
  static void put(Json json, const std::string& keyPath, const std::vector<std::string>& value);

  static double doubleValue(Json json, const std::string& keyPath, double defaultValue);
  static long long integerValue(Json json, const std::string& keyPath, long long defaultValue);
  static long long tagIdValue(Json json, const std::string& keyPath, long long defaultValue);
  static long long timestampValue(Json& json, const std::string& keyPath, long long defaultValue);
  static bool booleanValue(Json json, const std::string& keyPath, bool defaultValue);
  static std::string stringValue(Json json, const std::string& keyPath, std::string defaultValue);
  static Rectangle rectValue(Json json, const std::string& keyPath, Rectangle defaultValue);
  static Point pointValue(Json json, const std::string& keyPath, Point defaultValue);
  static std::vector<std::string> stringArrayValue(Json json, const std::string& keyPath,
                                                   std::vector<std::string> defaultValue);
  static std::list<std::pair<long long, float>> anchorArrayValue(Json json, const std::string& keyPath);
  static std::vector<Point> pointArrayValue(Json json, const std::string& keyPath);
  static std::vector<long long> tagIdArrayValue(Json json, const std::string& keyPath);
  static std::vector<float> floatArrayValue(Json json, const std::string& keyPath);

  // Our engine stores a value that already has a parent as a copy: `into` receives copies.
  static bool merge(Json from, Json into);
  static bool equivalent(Json a, Json b);
  static void diff(Json a, Json b, std::function<void(const std::string&, Json, Json)> report);
  static std::vector<std::string> jsonToStringArray(const std::string& text);
  static std::string stringArrayToJson(const std::vector<std::string>& strings);
  static std::string toString(Json json);
};

}  // namespace atk::core
