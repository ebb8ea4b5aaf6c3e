// The gesture network's input: a run of feature frames built from candidates' resampled copies.
#pragma once

#include <cstdint>
#include <vector>

#include "context.h"
#include "geometry.h"
#include "scorer.h"

namespace gesture {

struct NetworkInputState {
  QeGestureFeatureConfig config;  // perSegment = step frames, reserved0 = pen-up mode, reserved1 = its parameter
  std::vector<float> features;
  uint32_t frameCount = 0;
  geometry::Point storedPoint{0, 0};
  GestureSample storedSample{};
};

struct NetworkInput {
  QeObjectHeader header;
  void* page;  // held, or null
  NetworkInputState* state;  // owned
};

struct NetworkInputApi {
  void* (*getPage)(Context*, void* input);
  const QeGestureFeatureConfig* (*getConfig)(Context*, void* input);
  void (*setConfig)(Context*, void* input, const QeGestureFeatureConfig* config);
  int32_t (*getFrameSize)(Context*, void* input);
  void (*clear)(Context*, void* input);
  int32_t (*addCandidate)(Context*, void* input, void* scorer, int32_t flag);
  uint32_t (*getFrameCount)(Context*, void* input);
  uint32_t (*getFeatureCount)(Context*, void* input);
  int32_t (*getStrokeFeatureSize)(Context*, void* input);
  const float* (*getFeatures)(Context*, void* input);
};

// The creation block: configuration (or null) and page (or null).
struct NetworkInputParameters {
  const QeGestureFeatureConfig* config;
  void* page;
};

extern const NetworkInputApi kNetworkInputApi;
extern const QeClassRecord kNetworkInputClass;

}  // namespace gesture
