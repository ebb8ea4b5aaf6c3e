// The geometric scorer of one gesture candidate (QE_GestureSettings): it collects the candidate's samples
// and point statistics, scores every geometry with the analysis routines, then calibrates, cuts below the
// thresholds and turns the scores into probabilities. Tasks reach it through its function table.
#pragma once

#include <cstdint>
#include <vector>

#include "context.h"
#include "geometry.h"
#include "scoring.h"

namespace gesture {

// What getSample gives for one sample: its label and the segmentation's vectors and turning there.
struct SampleDescriptor {
  int32_t label;
  float forward[2], backward[2];
  float turning;
};

struct GestureSample {
  float pressure;
  int64_t time, timeline;  // microseconds; timeline is re-spaced at analysis
  float dx, dy;
  double length, cumulative;
  double directionX, directionY, angle;
  int32_t label;  // -1 until a segmentation sets it
};

struct ScorerState {
  bool calibrate = true, applyThresholds = true;
  float thresholdFloor = 0.3f;
  float undefinedScore = 0.5f;
  bool typeEnabled[QE_GESTURE_TYPE_COUNT];
  float sensitivity[QE_GESTURE_GEOMETRY_COUNT];
  float threshold[QE_GESTURE_GEOMETRY_COUNT];
  uint8_t scratchOption = 1;
  float minExtent = 0.1f;
  int32_t tapMaxDuration = 300;  // ms
  float tapMaxSize = 10.0f;
  double scaleX = 0.16764, scaleY = 0.16764;
  Transform transform{}, inverseTransform{};
  bool withResampling = false;
  bool active = false;
  std::vector<geometry::Point> points, scaledPoints;
  std::vector<GestureSample> samples;
  scoring::PointStatistics stats{};
  std::vector<geometry::Point> resampledPoints;  // every 5 ms of the timeline, only with resampling
  std::vector<GestureSample> resampledSamples;
  scoring::PointStatistics resampledStats{};
  float coordinateStep = 1.0f;
  float features[4] = {};  // axis width, ellipse turns, arrow direction, tick direction
  int32_t scratchKind = 0;
  void* analyzers[17] = {};  // held, in run order; slot 1 only with resampling
  float rawScore[QE_GESTURE_GEOMETRY_COUNT] = {};
  float score[QE_GESTURE_GEOMETRY_COUNT][2] = {};
};

struct Scorer {
  QeObjectHeader header;
  ScorerState* state;  // owned
};

// Slot order of the scorer's function table.
struct ScorerApi {
  void (*begin)(Context*, void* scorer);
  int32_t (*analyze)(Context*, void* scorer);
  void (*end)(Context*, void* scorer);
  int32_t (*addPoint)(Context*, void* scorer, int64_t time, float x, float y, float pressure);
  int32_t (*getTapFactor)(Context*, void* scorer, float* out);
  void (*setSensitivity)(Context*, void* scorer, int32_t geometry, float value);
  void (*setScale)(Context*, void* scorer, double x, double y);
  float (*getUndefinedScore)(Context*, void* scorer);
  void (*setUndefinedScore)(Context*, void* scorer, float value);
  float (*getThresholdFloor)(Context*, void* scorer);
  void (*setThresholdFloor)(Context*, void* scorer, float value);
  uint8_t (*getScratchOption)(Context*, void* scorer);
  void (*setScratchOption)(Context*, void* scorer, uint8_t value);
  void (*setScoreOptions)(Context*, void* scorer, uint8_t calibrate, uint8_t applyThresholds);
  float (*getMinExtent)(Context*, void* scorer);
  void (*setMinExtent)(Context*, void* scorer, float value);
  int32_t (*getTapMaxDuration)(Context*, void* scorer);
  void (*setTapMaxDuration)(Context*, void* scorer, int32_t value);
  float (*getTapMaxSize)(Context*, void* scorer);
  void (*setTapMaxSize)(Context*, void* scorer, float value);
  const Transform* (*getTransform)(Context*, void* scorer);
  const Transform* (*getInverseTransform)(Context*, void* scorer);
  void (*setTransform)(Context*, void* scorer, const Transform* transform, const Transform* inverse);
  int32_t (*getSample)(Context*, void* scorer, int32_t index, void* out, uint8_t resampled);
};

extern const ScorerApi kScorerApi;
// A new sample's step, lengths and direction against the previous one (none for the first sample).
void stepFrom(const GestureSample* previous, geometry::Point from, geometry::Point to, GestureSample& sample);
extern const QeClassRecord kScorerClass;

}  // namespace gesture
