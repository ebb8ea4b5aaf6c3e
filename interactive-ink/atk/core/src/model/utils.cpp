#include "atk/core/model/utils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

#include "atk/core/geometry.h"
#include "atk/core/model/document.h"

namespace atk::core {

namespace {

struct Channels {
  int pressure = -1;
  int time = -1;
  int64_t divisor = 1;
};

// Any time unit other than "ms" is taken as microseconds.
Channels channelsOf(const velinor::ink::InkStroke& stroke) {
  Channels channels;
  const velinor::ink::InkStrokeFormat format = stroke.getFormat_().get();
  channels.pressure = format.lookupChannel_(DocumentConfiguration::PRESSURE_CHANNEL).get();
  channels.time = format.lookupChannel_(DocumentConfiguration::TIMING_CHANNEL).get();
  if (channels.time >= 0) {
    const auto unit = format.getChannelUnitAt_(channels.time);
    const std::string name = unit.valid ? unit.value : "";
    if (name != DocumentConfiguration::TIMING_UNIT) {
      const int64_t stored = name == "ms" ? 1000 : 1000000;
      const int64_t wanted = DocumentConfiguration::TIMING_UNIT == "ms" ? 1000 : 1000000;
      channels.divisor = stored / wanted;
      if (channels.divisor == 0) channels.divisor = 1;
    }
  }
  return channels;
}

std::vector<int64_t> timesOf(const velinor::ink::InkStroke& stroke, int channel, int count) {
  std::vector<int64_t> times(static_cast<size_t>(count), 0);
  if (channel < 0 || count == 0) return times;
  std::vector<long long> raw(static_cast<size_t>(count));
  stroke.getValuesAsInt64_(channel, 0, count, raw.data(), sizeof(long long)).get();
  for (int i = 0; i < count; ++i) times[static_cast<size_t>(i)] = static_cast<int64_t>(raw[static_cast<size_t>(i)]);
  return times;
}

}  // namespace

Path Utils::extract_path(const velinor::ink::InkStroke& stroke, bool skipDuplicates) {
  Path path;
  const int count = stroke.getSampleCount_().get();
  const Channels channels = channelsOf(stroke);
  if (count <= 0) return path;
  std::vector<velinor::ink::Point> points(static_cast<size_t>(count));
  stroke.getPoints_(0, count, points.data()).get();
  std::vector<float> pressures;
  if (channels.pressure >= 0) {
    pressures.resize(static_cast<size_t>(count));
    stroke.getValuesAsFloat_(channels.pressure, 0, count, pressures.data(), sizeof(float)).get();
  }
  std::vector<long long> times;
  if (channels.time >= 0) {
    times.resize(static_cast<size_t>(count));
    stroke.getValuesAsInt64_(channels.time, 0, count, times.data(), sizeof(long long)).get();
  }
  auto sampleAt = [&](int i, float noPressure) {
    PointerInfo sample;
    sample.x = points[static_cast<size_t>(i)].x;
    sample.y = points[static_cast<size_t>(i)].y;
    sample.pressure = channels.pressure >= 0 ? pressures[static_cast<size_t>(i)] : noPressure;
    if (channels.time >= 0)
      sample.timestamp = static_cast<int64_t>(static_cast<double>(times[static_cast<size_t>(i)]) /
                                              static_cast<double>(channels.divisor));
    sample.pointerType = PointerType::Undefined;
    sample.buttonType = ButtonType::Undefined;
    sample.pointerId = -1;
    sample.flags = 0;
    return sample;
  };
  path.lineTo(sampleAt(0, 0.0f));
  for (int i = 1; i < count; ++i) {
    const PointerInfo sample = sampleAt(i, 1.0f);
    const Point last = path.last();
    if (skipDuplicates && sample.x == last.x && sample.y == last.y) continue;
    path.lineTo(sample);
  }
  return path;
}

std::vector<int64_t> Utils::extract_all_timestamps(const velinor::ink::InkStroke& stroke) {
  const int count = stroke.getSampleCount_().get();
  const Channels channels = channelsOf(stroke);
  std::vector<int64_t> times = timesOf(stroke, channels.time, count < 0 ? 0 : count);
  for (int64_t& time : times) time /= channels.divisor;
  return times;
}

std::pair<int64_t, int64_t> Utils::extract_timestamps(const velinor::ink::InkStroke& stroke) {
  const std::vector<int64_t> times = extract_all_timestamps(stroke);
  if (times.empty()) return {0, 0};
  return {times.front(), times.back()};
}

std::string Utils::toHexadecimalString(uint32_t color, bool withHash, bool upperCase) {
  char text[16];
  std::snprintf(text, sizeof(text), upperCase ? "%s%08X" : "%s%08x", withHash ? "#" : "", color);
  return text;
}

uint32_t Utils::fromHexadecimalString(const std::string& text) {
  // strtoul would also take a sign and values beyond 32 bits: read the digits ourselves.
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
      at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 2])))
    at += 2;
  uint64_t value = 0;
  for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  return static_cast<uint32_t>(value);
}

bool Utils::compareStyles(velinor::ink::InkStyle a, velinor::ink::InkStyle b, std::string* description,
                          uint32_t flags) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  bool same = true;
  auto text = [&](uint32_t bit, const char* x, const char* y, const char* label) {
    if (!(flags & bit)) return;
    // An absent text equals only an absent one.
    const bool equal = (!x || !y) ? x == y : std::strcmp(x, y) == 0;
    if (equal) return;
    same = false;
    out << label << (y ? y : "") << "; ";
  };
  auto number = [&](uint32_t bit, float x, float y, const char* label) {
    if (!(flags & bit)) return;
    if (std::fabs(x - y) < atk::geom::EPSILON) return;
    same = false;
    out << label << y << "; ";
  };
  auto integer = [&](uint32_t bit, int32_t x, int32_t y, const char* label) {
    if (!(flags & bit) || x == y) return;
    same = false;
    out << label << y << "; ";
  };
  auto color = [&](uint32_t bit, uint32_t x, uint32_t y, const char* label) {
    if (!(flags & bit) || x == y) return;
    same = false;
    out << label << toHexadecimalString(y, false, false) << "; ";
  };
  text(FONT_FAMILY, a.fontFamily, b.fontFamily, "font-family:");
  text(FONT_STYLE, a.fontStyle, b.fontStyle, "font-style:");
  text(FONT_VARIANT, a.fontVariant, b.fontVariant, "font-variant:");
  integer(FONT_WEIGHT, a.fontWeight, b.fontWeight, "font-weight:");
  number(FONT_SIZE, a.fontSize, b.fontSize, "font-size:");
  number(LINE_HEIGHT, a.fontLineHeight, b.fontLineHeight, "line-height:");
  color(COLOR, a.color, b.color, "color:#");
  number(PEN_WIDTH, a.width, b.width, "-velinor-pen-width:");
  text(PEN_SMOOTHING, a.smoothing, b.smoothing, "-velinor-pen-smoothing:");
  text(PEN_BRUSH, a.brush, b.brush, "-velinor-pen-brush:");
  text(PEN_FILL_STYLE, a.fillStyle, b.fillStyle, "-velinor-pen-fill-style:");
  color(PEN_FILL_COLOR, a.fillColor, b.fillColor, "-velinor-pen-fill-color:#");
  text(TEXT_DECORATION_STYLE, a.textDecorationStyle, b.textDecorationStyle, "-velinor-text-decoration-style:");
  color(TEXT_DECORATION_COLOR, a.textDecorationColor, b.textDecorationColor, "-velinor-text-decoration-color:#");
  color(TEXT_DECORATION_BACKGROUND_COLOR, a.textDecorationBackgroundColor, b.textDecorationBackgroundColor,
        "-velinor-text-decoration-background-color:#");
  number(TEXT_DECORATION_PEN_WIDTH, a.textDecorationWidth, b.textDecorationWidth,
         "-velinor-text-decoration-pen-width:");
  color(BACKGROUND_COLOR, a.backgroundColor, b.backgroundColor, "background-color:#");
  // Arrow types compare by content: two copies of one name are the same arrow.
  text(BEGIN_ARROW_TYPE, a.beginArrowType, b.beginArrowType, "-velinor-begin-arrow-type:");
  number(BEGIN_ARROW_SIZE, a.beginArrowSize, b.beginArrowSize, "-velinor-begin-arrow-size:");
  text(END_ARROW_TYPE, a.endArrowType, b.endArrowType, "-velinor-end-arrow-type:");
  number(END_ARROW_SIZE, a.endArrowSize, b.endArrowSize, "-velinor-end-arrow-size:");
  if (description) *description += out.str();
  return same;
}

std::string Utils::getActiveAreaFromContentField(const std::string& fieldId) {
  const size_t slash = fieldId.find('/');
  if (slash == std::string::npos || slash == 0) return fieldId;
  return fieldId.substr(0, slash);
}

}  // namespace atk::core
