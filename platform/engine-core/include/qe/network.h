/* The core's network stand-in (QE_Network): a one-layer classifier, outputs = softmax(W . mean row + b),
 * that stands where a trained network plugs in. No trained network ships with the core. It is stored
 * through interface 17, so it embeds in the objects that carry one (a gesture knowledge). */
#ifndef QE_NETWORK_H
#define QE_NETWORK_H

#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { QE_Network = 190 };

/* Construction block. weights: outputCount rows of inputSize floats; biases: outputCount floats; means and
 * scales: inputSize floats each, both given or both null (no normalisation table). Everything is copied.
 * Without a block the network has no inputs and no outputs (it never runs). */
typedef struct QeNetworkParameters {
  int32_t inputSize;
  int32_t outputCount;
  const float* weights;
  const float* biases;
  const float* means;
  const float* scales;
  int32_t inputRequired; /* 1: run refuses until setInput gave rows */
} QeNetworkParameters;

/* The type's function table. Failures answer 0 (or null) with a report. */
typedef struct QeNetworkFunctions {
  int32_t (*inputSize)(QeModuleContext* context, void* network);
  int32_t (*outputCount)(QeModuleContext* context, void* network);
  /* The normalisation table: inputSize means then inputSize scales; null (not reported) when there is none. */
  const float* (*normalisation)(QeModuleContext* context, void* network);
  int32_t (*inputRequired)(QeModuleContext* context, void* network);
  /* Copies rows x width values (width must be the input size; rows >= 1). */
  int32_t (*setInput)(QeModuleContext* context, void* network, const float* values, int32_t rows, int32_t width);
  /* Evaluates over the mean of the rows given (a zero row when none was given and none is required). */
  int32_t (*run)(QeModuleContext* context, void* network);
  /* The outputs of the last run (count set to outputCount), or null before any run. */
  const float* (*outputs)(QeModuleContext* context, void* network, int32_t* count);
} QeNetworkFunctions;

#ifdef __cplusplus
}
#endif

#endif
