// The network stand-in (QE_Network): a one-layer softmax classifier, stored through interface 17.
#include <cmath>
#include <new>
#include <vector>

#include "kernel/builtin/builtin.h"
#include "qe/network.h"

namespace qecore {
namespace {

struct Model {
  int32_t inputSize = 0, outputCount = 0;
  bool inputRequired = false;
  std::vector<float> weights, biases, normalisation;  // normalisation: means then scales, or empty
  std::vector<float> input;                           // rows x inputSize
  std::vector<float> outputs;                         // after a run
};

struct NetworkObject {
  QeObjectHeader header;
  Model* model;
};

Model* modelOf(void* object) { return static_cast<NetworkObject*>(object)->model; }

int32_t fail(QeModuleContext* context, int32_t code, const char* message) {
  qeServices(context)->memory->reportError(context, code, message);
  return 0;
}

// Counts a stored or given network may hold; past them the sizes are refused before anything is allocated.
constexpr int32_t kMaxInputs = 1 << 16, kMaxOutputs = 1 << 12;

bool validSizes(int32_t inputs, int32_t outputs) {
  return inputs >= 0 && outputs >= 0 && inputs <= kMaxInputs && outputs <= kMaxOutputs;
}

int32_t construct(QeModuleContext* context, void* object) {
  if (!baseConstruct(context, object)) return 0;
  auto* n = static_cast<NetworkObject*>(object);
  n->model = new (std::nothrow) Model;
  if (n->model) return 1;
  baseDestroy(context, object);
  return fail(context, QE_OUT_OF_MEMORY, nullptr);
}

int32_t constructWithParams(QeModuleContext* context, void* object, const void* block, int32_t byteSize) {
  if (!block || byteSize != static_cast<int32_t>(sizeof(QeNetworkParameters)))
    return fail(context, QE_NO_SUCH_CONSTRUCTOR, nullptr);
  const auto* p = static_cast<const QeNetworkParameters*>(block);
  if (!validSizes(p->inputSize, p->outputCount) || (!p->means != !p->scales) ||
      (p->inputSize * p->outputCount > 0 && !p->weights) || (p->outputCount > 0 && !p->biases))
    return fail(context, QE_INVALID_ARGUMENT, "a network needs its weights and biases, and means with scales");
  if (!construct(context, object)) return 0;
  Model& m = *modelOf(object);
  try {
    m.inputSize = p->inputSize;
    m.outputCount = p->outputCount;
    m.inputRequired = p->inputRequired != 0;
    const size_t n = static_cast<size_t>(p->inputSize), k = static_cast<size_t>(p->outputCount);
    if (p->weights) m.weights.assign(p->weights, p->weights + n * k);
    if (p->biases) m.biases.assign(p->biases, p->biases + k);
    if (p->means) {
      m.normalisation.assign(p->means, p->means + n);
      m.normalisation.insert(m.normalisation.end(), p->scales, p->scales + n);
    }
  } catch (const std::bad_alloc&) {
    delete modelOf(object);
    baseDestroy(context, object);
    return fail(context, QE_OUT_OF_MEMORY, nullptr);
  }
  return 1;
}

void destroy(QeModuleContext* context, void* object) {
  delete modelOf(object);
  baseDestroy(context, object);
}

// ---- functions

int32_t inputSize(QeModuleContext*, void* network) { return modelOf(network)->inputSize; }
int32_t outputCount(QeModuleContext*, void* network) { return modelOf(network)->outputCount; }
const float* normalisation(QeModuleContext*, void* network) {
  const Model& m = *modelOf(network);
  return m.normalisation.empty() ? nullptr : m.normalisation.data();
}
int32_t inputRequired(QeModuleContext*, void* network) { return modelOf(network)->inputRequired ? 1 : 0; }

int32_t setInput(QeModuleContext* context, void* network, const float* values, int32_t rows, int32_t width) {
  Model& m = *modelOf(network);
  if (!values || rows < 1 || width != m.inputSize || m.inputSize < 1)
    return fail(context, QE_INVALID_ARGUMENT, "the input is rows of the network's input size");
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(width) > (uint64_t{1} << 28))
    return fail(context, QE_LIMIT_EXCEEDED, nullptr);
  try {
    m.input.assign(values, values + static_cast<size_t>(rows) * static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    return fail(context, QE_OUT_OF_MEMORY, nullptr);
  }
  return 1;
}

int32_t run(QeModuleContext* context, void* network) {
  Model& m = *modelOf(network);
  if (m.outputCount < 1) return fail(context, QE_INVALID_STATE, "the network has no outputs");
  if (m.inputRequired && m.input.empty()) return fail(context, QE_INVALID_STATE, "the network's input is not set");
  const size_t n = static_cast<size_t>(m.inputSize), k = static_cast<size_t>(m.outputCount);
  std::vector<double> mean(n, 0.0);
  const size_t rows = n ? m.input.size() / n : 0;
  for (size_t r = 0; r < rows; ++r)
    for (size_t j = 0; j < n; ++j) mean[j] += m.input[r * n + j];
  for (double& v : mean) v = rows ? v / static_cast<double>(rows) : 0.0;
  std::vector<double> z(k);
  double top = -INFINITY;
  for (size_t i = 0; i < k; ++i) {
    double s = m.biases[i];
    for (size_t j = 0; j < n; ++j) s += static_cast<double>(m.weights[i * n + j]) * mean[j];
    z[i] = s;
    if (s > top) top = s;
  }
  if (!std::isfinite(top)) return fail(context, QE_INVALID_STATE, "the network's outputs are not finite");
  double sum = 0;
  for (double& v : z) sum += (v = std::exp(v - top));
  try {
    m.outputs.resize(k);
  } catch (const std::bad_alloc&) {
    return fail(context, QE_OUT_OF_MEMORY, nullptr);
  }
  for (size_t i = 0; i < k; ++i) m.outputs[i] = static_cast<float>(z[i] / sum);
  return 1;
}

const float* outputs(QeModuleContext* context, void* network, int32_t* count) {
  const Model& m = *modelOf(network);
  if (m.outputs.empty()) {
    fail(context, QE_INVALID_STATE, "the network has not run");
    return nullptr;
  }
  if (count) *count = static_cast<int32_t>(m.outputs.size());
  return m.outputs.data();
}

const QeNetworkFunctions kFunctions = {inputSize, outputCount, normalisation, inputRequired, setInput, run, outputs};

// ---- stored form (interface 17)

constexpr int32_t kStorageVersion = 1;

bool transferFloats(QeModuleContext* context, void* stream, std::vector<float>& values, bool reading) {
  if (values.empty()) return true;
  const auto count = static_cast<uint32_t>(values.size());
  return reading ? qeStreamRead(context, stream, values.data(), 4, count) != 0
                 : qeStreamWrite(context, stream, values.data(), 4, count) != 0;
}

int32_t store(QeModuleContext* context, void* object, void* stream) {
  Model& m = *modelOf(object);
  const uint8_t flags = static_cast<uint8_t>((m.normalisation.empty() ? 0 : 1) | (m.inputRequired ? 2 : 0));
  return qeStreamWrite(context, stream, &m.inputSize, 4, 1) && qeStreamWrite(context, stream, &m.outputCount, 4, 1) &&
                 qeStreamWrite(context, stream, &flags, 1, 1) && transferFloats(context, stream, m.weights, false) &&
                 transferFloats(context, stream, m.biases, false) &&
                 transferFloats(context, stream, m.normalisation, false)
             ? 1
             : 0;
}

int32_t load(QeModuleContext* context, void* object, void* stream, int32_t) {
  int32_t inputs = 0, outputCount = 0;
  uint8_t flags = 0;
  if (!qeStreamRead(context, stream, &inputs, 4, 1) || !qeStreamRead(context, stream, &outputCount, 4, 1) ||
      !qeStreamRead(context, stream, &flags, 1, 1))
    return 0;
  if (!validSizes(inputs, outputCount) || (flags & ~3u))
    return fail(context, QE_LIMIT_EXCEEDED, "the stored network's sizes are out of range");
  const uint64_t n = static_cast<uint64_t>(inputs), k = static_cast<uint64_t>(outputCount);
  const uint64_t floats = n * k + k + ((flags & 1) ? 2 * n : 0);
  if (floats * 4 > qeObjectStreamMethods(stream)->remaining(context, stream))
    return fail(context, QE_PREMATURE_END_OF_DATA, "the stored network is cut short");
  Model loaded;
  try {
    loaded.inputSize = inputs;
    loaded.outputCount = outputCount;
    loaded.inputRequired = (flags & 2) != 0;
    loaded.weights.resize(n * k);
    loaded.biases.resize(k);
    if (flags & 1) loaded.normalisation.resize(2 * n);
  } catch (const std::bad_alloc&) {
    return fail(context, QE_OUT_OF_MEMORY, nullptr);
  }
  if (!transferFloats(context, stream, loaded.weights, true) || !transferFloats(context, stream, loaded.biases, true) ||
      !transferFloats(context, stream, loaded.normalisation, true))
    return 0;
  std::swap(*modelOf(object), loaded);
  return 1;
}

int32_t storageVersion(QeModuleContext*) { return kStorageVersion; }

const QeStoredObjectImpl kStored = {load, storageVersion, store};

const void* getInterface(QeModuleContext*, int32_t id) { return id == QE_IStoredObject ? &kStored : nullptr; }

uint32_t instanceSize() { return sizeof(NetworkObject); }
extern const QeTypeDescriptor kNetworkDescriptor;
const QeMethodTableHeader kMethods = {destroy, &kNetworkDescriptor};
const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};
const QeTypeDescriptor kNetworkDescriptor = {
    QE_KIND_TYPE, 0, QE_Network, QE_UserObjectBase, -1, &kClass, &kFunctions, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kDescriptors[] = {&kNetworkDescriptor};

}  // namespace

const DescriptorList kNetworkDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};

}  // namespace qecore
