#include "atk/core/stroker.h"

namespace atk::core {

namespace {

struct Brush {
  const char* substring;
  int index;
};

// In the order they are searched.
constexpr Brush kBrushes[] = {
    {"DynamicEnvelope", 7}, {"QuadBezier", 8}, {"Polyline", 9}, {"FountainPen", 1}, {"CalligraphicQuill", 2},
    {"CalligraphicBrush", 3}, {"Qalam", 4},   {"Highlighter", 5}, {"Square", 6},    {"FeltPen", 0},
    {"default", 9},          {"dash", 9},
};

// By brush index.
constexpr float kWidthCoefficients[] = {0.41690385f, 0.45374113f, 1.0671874f, 0.9284635f, 1.0671874f,
                                        0.53298396f, 1.5084945f,  0.5f,       0.6f,       0.5f};
constexpr const char* kNames[] = {"FeltPen",     "FountainPen", "CalligraphicQuill", "CalligraphicBrush",
                                  "Qalam",       "Highlighter", "Square",            "DynamicEnvelope",
                                  "QuadBezier",  "Polyline"};

}  // namespace

int Stroker::getBrushIndex(const std::string& brushName) {
  for (const Brush& brush : kBrushes)
    if (brushName.find(brush.substring) != std::string::npos) return brush.index;
  return 0;
}

float Stroker::getBrushWidthCoef(const std::string& brushName) { return kWidthCoefficients[getBrushIndex(brushName)]; }

std::string Stroker::getBrushName(int brushIndex) {
  if (brushIndex < 0 || brushIndex > 9) return "default";
  return kNames[brushIndex];
}

}  // namespace atk::core
