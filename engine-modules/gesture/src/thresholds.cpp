#include "thresholds.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace gesture {
namespace {

// The parameters are placed by their defaults: coverages and shares on the 0.5-0.8 defaults, move
// thresholds on the small ones, the two band factors on 2 and 1, the range switch on 0. Parameter 38
// (default -1) and 47-53 carry no name. Flags count as set when non-zero.

#define FIELD_ROW(n, kind, field) {#n, Threshold::kind, static_cast<uint32_t>(offsetof(QeGestureSettingsFields, field))}
#define PARAMETER_ROW(n, index) {#n, Threshold::Parameter, index}

}  // namespace

const Threshold kThresholds[static_cast<size_t>(Named::count)] = {
    FIELD_ROW(recentLimit, Int32Field, eraseGestureDelay),
    FIELD_ROW(tapRecentLimit, Int32Field, tapContextGestureDelay),
    FIELD_ROW(tapRadius, FloatField, tapRadius),
    FIELD_ROW(emptyTapScoresOne, ByteField, tapWithoutContext),
    FIELD_ROW(emptyDoubleTapScoresOne, ByteField, doubleTapWithoutContext),
    FIELD_ROW(emptyLongPressScoresOne, ByteField, longPressWithoutContext),
    FIELD_ROW(shapeDirect, ByteField, unselectedShapes),
    FIELD_ROW(tapLineTolerance, ByteField, tapOnWord),
    FIELD_ROW(strokeLimit, Int32Field, option115),
    FIELD_ROW(scratchJoin, ByteField, option112),
    PARAMETER_ROW(wordCoverage, 7),
    PARAMETER_ROW(charCoverage, 8),
    PARAMETER_ROW(shortFactor, 34),
    PARAMETER_ROW(longFactor, 35),
    PARAMETER_ROW(textCoverage, 11),
    PARAMETER_ROW(textMoveThreshold, 9),
    PARAMETER_ROW(shapeCoverage, 12),
    PARAMETER_ROW(shapeMoveThreshold, 10),
    PARAMETER_ROW(mathSymbolCoverage, 14),
    PARAMETER_ROW(mathNodeShare, 15),
    PARAMETER_ROW(mathSymbolNodeShare, 16),
    PARAMETER_ROW(mathMoveThreshold, 13),
    PARAMETER_ROW(musicCoverage, 18),
    PARAMETER_ROW(musicMoveThreshold, 17),
    PARAMETER_ROW(strikeWordCoverage, 19),
    PARAMETER_ROW(strikeCharCoverage, 20),
    PARAMETER_ROW(strikeBandFactor, 31),
    PARAMETER_ROW(underlineWordCoverage, 21),
    PARAMETER_ROW(underlineCharCoverage, 23),
    PARAMETER_ROW(strikeMathBand, 36),
    PARAMETER_ROW(strikeMathOverlap, 28),
    PARAMETER_ROW(strikeMathNodeShare, 30),
    PARAMETER_ROW(crossWordCoverage, 22),
    PARAMETER_ROW(crossCharCoverage, 26),
    PARAMETER_ROW(crossMathXOverlap, 32),
    PARAMETER_ROW(crossMathYOverlap, 33),
    PARAMETER_ROW(ellipseWordCoverage, 24),
    PARAMETER_ROW(ellipseShapeCoverage, 25),
    PARAMETER_ROW(ellipseMathCoverage, 27),
    PARAMETER_ROW(ellipseMusicCoverage, 29),
    PARAMETER_ROW(beamHeightFactor, 37),
    PARAMETER_ROW(joinHeightFactor, 39),
    PARAMETER_ROW(selectJoinNeighbours, 40),
    PARAMETER_ROW(returnAtLineEnd, 46),
    PARAMETER_ROW(overwriteRangeEnabled, 41),
    PARAMETER_ROW(overwriteShrink, 42),
    PARAMETER_ROW(overwriteOverlap, 43),
    PARAMETER_ROW(overwriteNeighbourOverlap, 44),
    PARAMETER_ROW(overwriteCharCoverage, 45),
};

const Threshold* findThreshold(const char* name) {
  for (const Threshold& t : kThresholds)
    if (name && std::strcmp(t.name, name) == 0) return &t;
  return nullptr;
}

double thresholdValue(const QeGestureSettingsFields& fields, Named name) {
  const Threshold& t = kThresholds[static_cast<size_t>(name)];
  const auto* base = reinterpret_cast<const unsigned char*>(&fields);
  switch (t.source) {
    case Threshold::Int32Field: {
      int32_t v;
      std::memcpy(&v, base + t.where, sizeof v);
      return v;
    }
    case Threshold::FloatField: {
      float v;
      std::memcpy(&v, base + t.where, sizeof v);
      return v;
    }
    case Threshold::ByteField: return base[t.where];
    case Threshold::Parameter: return fields.analysisParameter[t.where];
  }
  return 0;
}

bool setThreshold(QeGestureSettingsFields& fields, const char* name, double value) {
  const Threshold* t = findThreshold(name);
  if (!t || !std::isfinite(value)) return false;
  auto* base = reinterpret_cast<unsigned char*>(&fields);
  switch (t->source) {
    case Threshold::Int32Field: {
      const int32_t v = value >= 2147483647.0 ? INT32_MAX : value <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(value);
      std::memcpy(base + t->where, &v, sizeof v);
      return true;
    }
    case Threshold::FloatField: {
      const float v = static_cast<float>(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, value)));
      std::memcpy(base + t->where, &v, sizeof v);
      return true;
    }
    case Threshold::ByteField: base[t->where] = value >= 255 ? 255 : value <= 0 ? 0 : static_cast<unsigned char>(value); return true;
    case Threshold::Parameter:
      fields.analysisParameter[t->where] = static_cast<float>(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, value)));
      return true;
  }
  return false;
}

}  // namespace gesture
