#include "atk/core/calligraphy.h"

namespace atk::core {

PointerInfo PressureSimulator::pipelineSample(float x, float y, int64_t timestamp, float pressure) {
  return Smoother::deliveredSample(x, y, timestamp, pressure);
}

Calligraphy::Calligraphy(float width, int brushKind, const Rectangle& boundingRect, bool strokeFinished, bool smooth,
                         float pixelSize, float realPressureFactor)
    : brushKind(brushKind),
      smooth(smooth),
      width(width),
      realPressureFactor(realPressureFactor),
      pixelSize(pixelSize),
      boundingRect(boundingRect),
      strokeFinished(strokeFinished),
      brushPoints(brushTables.at(brushKind).get().brushPoints),
      angleIndexes(brushTables.at(brushKind).get().angleIndexes),
      penStyle(brushTables.at(brushKind).get().penStyle) {}

PressureSimulator Calligraphy::pressureSimulator() const {
  PressureSimulator simulator;
  simulator.table = {104.0f, 147.4f, 181.4f, 204.9f, 223.4f, 238.9f, 252.3f, 264.2f};
  simulator.profile = penStyle;
  simulator.distanceWidth = width;
  simulator.speedWidth = width;
  simulator.scale = 1.0f;
  simulator.pressureWeight = realPressureFactor;
  return simulator;
}

void Calligraphy::reserve(size_t sampleCount) {
  points.reserve(sampleCount);
  pressures.reserve(sampleCount);
  timestamps.reserve(sampleCount);
}

void Calligraphy::moveTo(const PointerInfo& sample, float) {
  points.assign(1, Coord2D{sample.x, sample.y});
  pressures.assign(1, sample.pressure);
  timestamps.assign(1, sample.timestamp);
}

void Calligraphy::lineTo(const PointerInfo& sample, float) {
  if (points.empty()) {
    moveTo(sample);
    return;
  }
  if (points.back().x == sample.x && points.back().y == sample.y) return;
  points.push_back({sample.x, sample.y});
  pressures.push_back(sample.pressure);
  timestamps.push_back(sample.timestamp);
}

std::tuple<float, uint32_t, uint32_t> Calligraphy::brushMinMaxIndexes(const Coord2D& a, const Coord2D& b) const {
  const float angle = segmentAngle(a, b);
  for (const BrushIndexesForAngles& row : angleIndexes)
    if (row.minAngle < angle && angle <= row.maxAngle) return {angle, row.outgoingSideIndex, row.returnSideIndex};
  return {angle, 0, 0};
}

}  // namespace atk::core
