// The named thresholds the analysis reads from a stroke's settings: each name is either a settings field
// or one analysis parameter (7 onwards; 0-6 are the cross-out, double-strike and double-underline ratios).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qe/gesture.h"

namespace gesture {

enum class Named : uint8_t {
  // settings fields
  recentLimit,
  tapRecentLimit,
  tapRadius,
  emptyTapScoresOne,
  emptyDoubleTapScoresOne,
  emptyLongPressScoresOne,
  shapeDirect,
  tapLineTolerance,
  strokeLimit,
  scratchJoin,
  // analysis parameters, from 7 on in this order
  wordCoverage,
  charCoverage,
  shortFactor,
  longFactor,
  textCoverage,
  textMoveThreshold,
  shapeCoverage,
  shapeMoveThreshold,
  mathSymbolCoverage,
  mathNodeShare,
  mathSymbolNodeShare,
  mathMoveThreshold,
  musicCoverage,
  musicMoveThreshold,
  strikeWordCoverage,
  strikeCharCoverage,
  strikeBandFactor,
  underlineWordCoverage,
  underlineCharCoverage,
  strikeMathBand,
  strikeMathOverlap,
  strikeMathNodeShare,
  crossWordCoverage,
  crossCharCoverage,
  crossMathXOverlap,
  crossMathYOverlap,
  ellipseWordCoverage,
  ellipseShapeCoverage,
  ellipseMathCoverage,
  ellipseMusicCoverage,
  beamHeightFactor,
  joinHeightFactor,
  selectJoinNeighbours,
  returnAtLineEnd,
  overwriteRangeEnabled,
  overwriteShrink,
  overwriteOverlap,
  overwriteNeighbourOverlap,
  overwriteCharCoverage,
  count
};

struct Threshold {
  enum Source : uint8_t { Int32Field, FloatField, ByteField, Parameter };
  const char* name;
  Source source;
  uint32_t where;  // byte offset of the field, or the parameter index
};

// In the order of Named.
extern const Threshold kThresholds[static_cast<size_t>(Named::count)];

const Threshold* findThreshold(const char* name);
double thresholdValue(const QeGestureSettingsFields& fields, Named name);
// Sets a threshold by its name (ints and bytes saturate); false for an unknown name or a non-finite value.
bool setThreshold(QeGestureSettingsFields& fields, const char* name, double value);

}  // namespace gesture
