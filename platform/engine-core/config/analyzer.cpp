// The analyzer result of the core's analyzer stand-in (QE_AnalyzerResult, interface 2110). The analyzer
// itself is not part of this core: a result recognises nothing, so it has no lines and no blocks, and its
// sets of text, non-text and frozen strokes are empty.
#include "config_core.h"
#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"

namespace qecore::config {
namespace {

struct AnalyzerResultObject {
  QeObjectHeader header;
};

const QeConstructorTable kConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {baseDestroy, &kAnalyzerResultDescriptor};
uint32_t instanceSize() { return sizeof(AnalyzerResultObject); }
const void* getInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IAnalyzerResult ? QE_INTERFACE_API_TABLE : nullptr;
}
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

Engine* enterResult(_qeReference* engineHandle, _qeReference* result) {
  Engine* engine = enter(engineHandle);
  return engine && resolveAs(*engine, result, QE_AnalyzerResult, "qeAnalyzerResult") ? engine : nullptr;
}

bool checkTarget(Engine& engine, _qeReference* target) { return resolve(engine, target) != nullptr; }

// Selecting an empty set: a union or a difference leaves the target as it is. Emptying the target (set,
// intersection) needs the selection's own interface, which the stand-in does not reach: refused rather
// than answered as done.
int32_t selectNothing(_qeReference* e, _qeReference* r, _qeReference* target, int32_t modifier) {
  Engine* engine = enterResult(e, r);
  if (!engine || !checkTarget(*engine, target)) return 0;
  switch (modifier) {
    case QE_SELECT_UNION:
    case QE_SELECT_DIFFERENCE: return 1;
    case QE_SELECT_SET:
    case QE_SELECT_INTERSECTION:
      setError(engine, QE_INVALID_OPERATION, "the analyzer stand-in cannot empty a selection");
      return 0;
    default: setError(engine, QE_INVALID_ARGUMENT, "unknown selection modifier %d", modifier); return 0;
  }
}

int32_t noCount(_qeReference* e, _qeReference* r) { return enterResult(e, r) ? 0 : -1; }

int32_t selectAt(_qeReference* e, _qeReference* r, int32_t index, _qeReference* target, int32_t) {
  Engine* engine = enterResult(e, r);
  if (!engine || !checkTarget(*engine, target)) return 0;
  setError(engine, QE_INDEX_OUT_OF_BOUNDS, "the result has no line or block %d", index);
  return 0;
}

// Hints to the analyzer: with nothing recognised there is nothing they change.
int32_t forceWithType(_qeReference* e, _qeReference* r, _qeReference* target, int32_t) {
  Engine* engine = enterResult(e, r);
  return engine && checkTarget(*engine, target) ? 1 : 0;
}
int32_t force(_qeReference* e, _qeReference* r, _qeReference* target) { return forceWithType(e, r, target, 0); }

const QeIAnalyzerResult kApi = {selectNothing, selectNothing, selectNothing, noCount, selectAt, noCount,
                                selectAt,      forceWithType, force,         force,   force};

}  // namespace

const QeTypeDescriptor kAnalyzerResultDescriptor = {
    QE_KIND_TYPE, 0, QE_AnalyzerResult, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kAnalyzerResultInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IAnalyzerResult, -1, -1, nullptr, &kApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore::config
