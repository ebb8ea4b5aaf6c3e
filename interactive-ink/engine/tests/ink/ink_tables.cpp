#include "ink_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "../real_function.h"
#include "qe/gesture.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "qe/text.h"
#include "qe/qe.h"

namespace ink_tables {

Counts& counts() {
  static Counts c;
  return c;
}

namespace {

std::mutex gMutex;
const QeIGeometryApi* gRealGeometry = nullptr;
const QeZOreStrokeFormatApi* gRealFormat = nullptr;
const QeIStrokeFitterApi* gRealFitter = nullptr;
QeIGeometryApi gGeometry;
QeZOreStrokeFormatApi gFormat;
QeIStrokeFitterApi gFitter;
const QeIGestureRecognizerPriv* gRealRecognizer = nullptr;
QeIGestureRecognizerPriv gRecognizer;
const QeIGestureResultPriv* gRealResult = nullptr;
QeIGestureResultPriv gResult;
std::atomic<bool> gScriptSensitivity{false}, gScriptIntent{false}, gScriptId{false};
std::atomic<float> gSensitivity{0};
std::atomic<int32_t> gIntentAnswer{0};
std::string gActiveAreaId;
const QeIStyleSelectorIteratorApi* gRealSelectors = nullptr;
QeIStyleSelectorIteratorApi gSelectors;
const QeIStyleIteratorApi* gRealRuns = nullptr;
QeIStyleIteratorApi gRuns;
const QeZOreStrokeSetApi* gRealStrokeSet = nullptr;
QeZOreStrokeSetApi gStrokeSet;
std::atomic<bool> gNullStrokes{false};
const QeIHistoryManager* gRealHistory = nullptr;
QeIHistoryManager gHistory;
const QeICharsetPriv* gRealCharset = nullptr;
QeICharsetPriv gCharset;
const QeIGlyphApi* gRealGlyph = nullptr;
QeIGlyphApi gGlyph;
std::atomic<bool> gScripted{false};
std::atomic<float> gScriptedRate{0.0f};

// One counting forwarder per geometry entry.
template <auto Entry>
struct Forward;
template <typename R, typename... A, R (*QeIGeometryApi::*Entry)(A...)>
struct Forward<Entry> {
  static R call(A... arguments) {
    counts().geometry.fetch_add(1);
    return (gRealGeometry->*Entry)(arguments...);
  }
};

const void* wrapped(int32_t interfaceId, const void* table) {
  if (!table) return table;
  std::lock_guard<std::mutex> lock(gMutex);
  if (interfaceId == QE_IGeometry) {
    gRealGeometry = static_cast<const QeIGeometryApi*>(table);
    gGeometry.setIdentity = Forward<&QeIGeometryApi::setIdentity>::call;
    gGeometry.translate = Forward<&QeIGeometryApi::translate>::call;
    gGeometry.scale = Forward<&QeIGeometryApi::scale>::call;
    gGeometry.rotate = Forward<&QeIGeometryApi::rotate>::call;
    gGeometry.shearX = Forward<&QeIGeometryApi::shearX>::call;
    gGeometry.shearY = Forward<&QeIGeometryApi::shearY>::call;
    gGeometry.multiply = Forward<&QeIGeometryApi::multiply>::call;
    gGeometry.invert = Forward<&QeIGeometryApi::invert>::call;
    gGeometry.combine = Forward<&QeIGeometryApi::combine>::call;
    gGeometry.transformCenterEllipticArc = Forward<&QeIGeometryApi::transformCenterEllipticArc>::call;
    gGeometry.decompose = Forward<&QeIGeometryApi::decompose>::call;
    gGeometry.isInvertible = Forward<&QeIGeometryApi::isInvertible>::call;
    return &gGeometry;
  }
  if (interfaceId == QE_ZOreStrokeFormat) {
    gRealFormat = static_cast<const QeZOreStrokeFormatApi*>(table);
    gFormat = *gRealFormat;
    gFormat.getChannelNameAt = [](_qeReference* e, _qeReference* f, int32_t i, _qeReference* c, _qeString* s) {
      counts().getChannelNameAt.fetch_add(1);
      return gRealFormat->getChannelNameAt(e, f, i, c, s);
    };
    gFormat.getSampleRate = [](_qeReference* e, _qeReference* f) {
      counts().getSampleRate.fetch_add(1);
      if (!gScripted.load()) return gRealFormat->getSampleRate(e, f);
      // A scripted failure reports an error, as the module would.
      if (gScriptedRate.load() < 0) qeSetError(e, QE_RUNTIME_ERROR);
      return gScriptedRate.load();
    };
    return &gFormat;
  }
  if (interfaceId == QE_ZOreStrokeSet) {
    gRealStrokeSet = static_cast<const QeZOreStrokeSetApi*>(table);
    gStrokeSet = *gRealStrokeSet;
    gStrokeSet.getStrokeAt = [](_qeReference* e, _qeReference* set, int32_t index) -> _qeReference* {
      if (gNullStrokes.load()) {
        qeSetError(e, 0);
        return nullptr;
      }
      return gRealStrokeSet->getStrokeAt(e, set, index);
    };
    return &gStrokeSet;
  }
  if (interfaceId == QE_IHistoryManager) {
    gRealHistory = static_cast<const QeIHistoryManager*>(table);
    gHistory = *gRealHistory;
    gHistory.getUndoInfo = [](_qeReference* e, _qeReference* h, QeHistoryCommitInfo* infos, int32_t capacity) {
      counts().getUndoInfo.fetch_add(1);
      return gRealHistory->getUndoInfo(e, h, infos, capacity);
    };
    return &gHistory;
  }
  if (interfaceId == QE_ICharsetPriv) {
    gRealCharset = static_cast<const QeICharsetPriv*>(table);
    gCharset = *gRealCharset;
    gCharset.convert = [](_qeReference* e, _qeReference* c, const _qeString* in, _qeReference* o, _qeString* out) {
      counts().convert.fetch_add(1);
      return gRealCharset->convert(e, c, in, o, out);
    };
    return &gCharset;
  }
  if (interfaceId == QE_IGlyph) {
    gRealGlyph = static_cast<const QeIGlyphApi*>(table);
    gGlyph = *gRealGlyph;
    gGlyph.getLabel = [](_qeReference* e, _qeReference* g, _qeReference* c, _qeString* s) {
      counts().getLabel.fetch_add(1);
      return gRealGlyph->getLabel(e, g, c, s);
    };
    return &gGlyph;
  }
  if (interfaceId == QE_IGestureRecognizerPriv) {
    gRealRecognizer = static_cast<const QeIGestureRecognizerPriv*>(table);
    gRecognizer = *gRealRecognizer;
    gRecognizer.getDetectionSensitivity = [](_qeReference* e, _qeReference* r, uint32_t g) {
      return gScriptSensitivity.load() ? gSensitivity.load() : gRealRecognizer->getDetectionSensitivity(e, r, g);
    };
    gRecognizer.isIntentEnabled = [](_qeReference* e, _qeReference* r, uint32_t i, uint32_t c) {
      return gScriptIntent.load() ? gIntentAnswer.load() : gRealRecognizer->isIntentEnabled(e, r, i, c);
    };
    return &gRecognizer;
  }
  if (interfaceId == QE_IGestureResultPriv) {
    gRealResult = static_cast<const QeIGestureResultPriv*>(table);
    gResult = *gRealResult;
    gResult.getActiveAreaId = [](_qeReference* e, _qeReference* r, _qeReference* c, _qeString* out) -> int32_t {
      counts().activeAreaId.fetch_add(1);
      if (!gScriptId.load()) return gRealResult->getActiveAreaId(e, r, c, out);
      const int32_t n = static_cast<int32_t>(gActiveAreaId.size());
      if (out->byteCount >= n) std::memcpy(const_cast<char*>(out->bytes), gActiveAreaId.data(), size_t(n));
      out->byteCount = n;
      return 1;
    };
    return &gResult;
  }
  if (interfaceId == QE_IStyleSelectorIterator) {
    gRealSelectors = static_cast<const QeIStyleSelectorIteratorApi*>(table);
    gSelectors = *gRealSelectors;
    gSelectors.getSelector = [](_qeReference* e, _qeReference* i, _qeReference* c, _qeString* s) {
      counts().getSelector.fetch_add(1);
      return gRealSelectors->getSelector(e, i, c, s);
    };
    return &gSelectors;
  }
  if (interfaceId == QE_IStyleIterator) {
    gRealRuns = static_cast<const QeIStyleIteratorApi*>(table);
    gRuns = *gRealRuns;
    gRuns.isAtEnd = [](_qeReference* e, _qeReference* i) {
      counts().styleIterator.fetch_add(1);
      return gRealRuns->isAtEnd(e, i);
    };
    gRuns.next = [](_qeReference* e, _qeReference* i) {
      counts().styleIterator.fetch_add(1);
      return gRealRuns->next(e, i);
    };
    gRuns.getStrokeStyle = [](_qeReference* e, _qeReference* i, QeInkStyle* s) {
      counts().styleIterator.fetch_add(1);
      return gRealRuns->getStrokeStyle(e, i, s);
    };
    return &gRuns;
  }
  if (interfaceId == QE_IStrokeFitter) {
    gRealFitter = static_cast<const QeIStrokeFitterApi*>(table);
    gFitter = *gRealFitter;
    gFitter.sync = [](_qeReference* e, _qeReference* f, _qeReference* s) {
      counts().fitterSync.fetch_add(1);
      return gRealFitter->sync(e, f, s);
    };
    return &gFitter;
  }
  return table;
}

}  // namespace

void scriptSampleRate(bool scripted, float rate) {
  gScriptedRate.store(rate);
  gScripted.store(scripted);
}
void scriptNullStrokes(bool scripted) { gNullStrokes.store(scripted); }
void scriptSensitivity(bool scripted, float answer) {
  gSensitivity.store(answer);
  gScriptSensitivity.store(scripted);
}
void scriptIntentAnswer(bool scripted, int32_t answer) {
  gIntentAnswer.store(answer);
  gScriptIntent.store(scripted);
}
void scriptActiveAreaId(bool scripted, const char* id) {
  gActiveAreaId = id ? id : "";
  gScriptId.store(scripted);
}
void dropChannelCount(bool dropped) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gRealFormat) gFormat.getChannelCount = dropped ? nullptr : gRealFormat->getChannelCount;
}

namespace {
std::shared_ptr<velinor::engine::Context> gKept;

// The engine goes before the program's thread-local state, which the core's error records live in.
class ReleaseAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { gKept.reset(); }
};
[[maybe_unused]] ::testing::Environment* const kReleaseAtEnd = ::testing::AddGlobalTestEnvironment(new ReleaseAtEnd);
}  // namespace

std::shared_ptr<velinor::engine::Context> context() {
  if (!gKept) {
    QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
    gKept = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
  }
  return gKept;
}

}  // namespace ink_tables

extern "C" const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  static auto next = engine_calls::real<decltype(&qeGetInterface)>("qeGetInterface");
  return ink_tables::wrapped(interfaceId, next(engine, interfaceId));
}
