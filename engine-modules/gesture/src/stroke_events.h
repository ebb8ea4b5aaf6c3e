// Events of a stroke: where it crosses itself and where it turns sharply, with the smoothed directions
// and turning angle of each point.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

namespace gesture::events {

enum EventKind : uint8_t { kFirstPassage = 0, kSecondPassage = 1, kTurnNegative = 3, kTurnPositive = 4 };

struct StrokeEvent {
  float x, y;
  uint16_t pointIndex;
  uint8_t fraction;  // along the segment from pointIndex, in 1/200
  uint8_t kind;
  int32_t id;  // shared by the two events of a crossing; 0 for a turn
};
static_assert(sizeof(StrokeEvent) == 16);

struct StrokeEvents {
  std::vector<geometry::Point> forward, backward;
  std::vector<float> turning;
  std::vector<StrokeEvent> events;
};

constexpr float kTurnLimit = 0.4363323129985824f;  // 25 degrees
constexpr int64_t kTurnMergeWindow = 40000;       // microseconds

// Points and their times in microseconds.
void analyze(const geometry::Point* points, const int64_t* times, uint32_t n, StrokeEvents& out);
// Of each chain of turns following one another within the window, only the sharpest stays.
void mergeTurns(std::vector<StrokeEvent>& events, const std::vector<float>& turning, const int64_t* times);
// The sample labels the events give: each event's kind at its point, -1 elsewhere.
std::vector<int32_t> labels(const StrokeEvents& e, uint32_t n);

}  // namespace gesture::events
