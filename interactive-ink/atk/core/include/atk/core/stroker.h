// Brush names of the strokers: the brush index a name selects and the width coefficient of each brush.
#pragma once

#include <string>

#include "velinor/ink/geometry.h"

namespace atk::core {

class Path;

class Stroker {
 public:
  // Outliners derive from it.
  virtual ~Stroker() = default;

  // The first known substring decides: DynamicEnvelope, QuadBezier, Polyline, FountainPen, ...; 0 otherwise.
  static int getBrushIndex(const std::string& brushName);
  // Turns a nominal width into the drawn width of the brush.
  static float getBrushWidthCoef(const std::string& brushName);
  static std::string getBrushName(int brushIndex);
  // The centre line a brush strokes: the samples themselves, or for nib brushes the simulated, smoothed points.
  static void preprocessPath(const Path& path, const velinor::ink::InkStyle& style, Path& output);
};

}  // namespace atk::core
