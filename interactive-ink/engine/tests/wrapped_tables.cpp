#include "wrapped_tables.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "qe/config.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace wrapped_tables {

Calls& calls() {
  static Calls c;
  return c;
}

namespace {

const void* realInterface(_qeReference* engine, int32_t interfaceId) {
  static auto next = reinterpret_cast<decltype(&qeGetInterface)>(dlsym(RTLD_NEXT, "qeGetInterface"));
  if (!next) {
    std::fprintf(stderr, "qeGetInterface not found\n");
    std::abort();
  }
  return next(engine, interfaceId);
}

// The engine's tables are static for the process: one copy each serves every engine.
const QeIHistoryManager* gHistory;
const QeIConfigurationManager* gManager;
const QeIDomNode* gNode;
QeIHistoryManager gHistoryCopy;
QeIConfigurationManager gManagerCopy;
QeIDomNode gNodeCopy;

int32_t undoInfo(_qeReference* e, _qeReference* h, QeHistoryCommitInfo* infos, int32_t capacity) {
  ++calls().undoInfo;
  return gHistory->getUndoInfo(e, h, infos, capacity);
}
int32_t redoInfo(_qeReference* e, _qeReference* h, QeHistoryCommitInfo* infos, int32_t capacity) {
  ++calls().redoInfo;
  return gHistory->getRedoInfo(e, h, infos, capacity);
}
int32_t commitIdAt(_qeReference* e, _qeReference* h, int32_t index, uint32_t* id) {
  const int32_t result = gHistory->getCommitIdAt(e, h, index, id);
  if (result && calls().commitIdZero) *id = 0;
  return result;
}
int32_t getEnv(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* name, _qeString* value) {
  ++calls().getEnv;
  return gManager->getEnv(e, m, charset, name, value);
}
int32_t getName(_qeReference* e, _qeReference* n, _qeReference* charset, _qeString* name) {
  ++calls().getName;
  return gNode->getName(e, n, charset, name);
}
int32_t getType(_qeReference* e, _qeReference* n) { return calls().typeZero ? 0 : gNode->getType(e, n); }

std::mutex gMutex;

}  // namespace

}  // namespace wrapped_tables

using namespace wrapped_tables;

extern "C" const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  const void* real = realInterface(engine, interfaceId);
  if (!real) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  switch (interfaceId) {
    case QE_IHistoryManager:
      if (!gHistory) {
        gHistory = static_cast<const QeIHistoryManager*>(real);
        gHistoryCopy = *gHistory;
        gHistoryCopy.getUndoInfo = undoInfo;
        gHistoryCopy.getRedoInfo = redoInfo;
        gHistoryCopy.getCommitIdAt = commitIdAt;
      }
      return &gHistoryCopy;
    case QE_IConfigurationManager:
      if (!gManager) {
        gManager = static_cast<const QeIConfigurationManager*>(real);
        gManagerCopy = *gManager;
        gManagerCopy.getEnv = getEnv;
      }
      return &gManagerCopy;
    case QE_IDomNode:
      if (!gNode) {
        gNode = static_cast<const QeIDomNode*>(real);
        gNodeCopy = *gNode;
        gNodeCopy.getName = getName;
        gNodeCopy.getType = getType;
      }
      return &gNodeCopy;
    default: return real;
  }
}
