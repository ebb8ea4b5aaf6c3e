// The C interfaces of the style manager (3177), its style iterator (3180) and selector iterator (3178).
#include "api.h"
#include "style.h"

namespace ink::style {

namespace {

constexpr const char* kNotManager = "target is not a qeStyleManager";
constexpr const char* kBadPriority = "invalid style sheet priority";

Manager* enterManager(_qeReference* engine, _qeReference* reference, Target& t) {
  return enterType(engine, reference, QE_StyleManager, t, kNotManager) ? static_cast<Manager*>(t.object) : nullptr;
}

// A caller's string as module text, or null for none and empty strings (given: 0 after a failed conversion).
bool optionalText(Context* context, _qeReference* charset, const _qeString* text, char** out) {
  *out = nullptr;
  if (!text || text->byteCount == 0) return true;
  *out = importText(context, charset, text);
  return *out != nullptr;
}

int32_t loadString(_qeReference* engine, _qeReference* manager, _qeReference* charset, const _qeString* sheet,
                   int32_t priority) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return 0;
  if (static_cast<uint32_t>(priority) > 3) {
    services(t.context)->memory->reportError(t.context, QE_INVALID_ARGUMENT, kBadPriority);
    return 0;
  }
  char* text = nullptr;
  if (sheet && sheet->byteCount != 0 && !(text = importText(t.context, charset, sheet))) return 0;
  const int32_t result = managerMethods()->loadStyleSheetFromBuffer(t.context, m, text ? text : "", -1, priority);
  release(t.context, text);
  return result;
}

int32_t loadFile(_qeReference* engine, _qeReference* manager, _qeReference* charset, const _qeString* fileName,
                 int32_t priority) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return 0;
  if (static_cast<uint32_t>(priority) > 3) {
    services(t.context)->memory->reportError(t.context, QE_INVALID_ARGUMENT, kBadPriority);
    return 0;
  }
  char* name = fileName ? importText(t.context, charset, fileName) : nullptr;
  if (!name) {
    if (!errorCode(t.context)) report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const int32_t result = managerMethods()->loadStyleSheetFromFile(t.context, m, name, priority);
  release(t.context, name);
  return result;
}

int32_t clearSheets(_qeReference* engine, _qeReference* manager, int32_t priority) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return 0;
  if (priority < -1 || priority > 3) {
    services(t.context)->memory->reportError(t.context, QE_INVALID_ARGUMENT, kBadPriority);
    return 0;
  }
  return managerMethods()->clear(t.context, m, priority);
}

_qeReference* getSelectors(_qeReference* engine, _qeReference* manager) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return nullptr;
  const QeStyleSelectorIteratorParameters block{m};
  void* iterator =
      services(t.context)->types->createObjectWithParams(t.context, QE_StyleSelectorIterator, &block, sizeof block);
  return iterator ? handOut(t.context, iterator) : nullptr;
}

int32_t resolve(_qeReference* engine, _qeReference* manager, int32_t itemType, _qeReference* charset,
                const _qeString* classes, const _qeString* inlineStyle, QeInkStyle* out) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return 0;
  if (!out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char *classText = nullptr, *inlineText = nullptr;
  int32_t result = 0;
  if (optionalText(t.context, charset, classes, &classText) &&
      optionalText(t.context, charset, inlineStyle, &inlineText))
    result = managerMethods()->resolveStyle(t.context, m, itemType, classText, inlineText, out);
  release(t.context, classText);
  release(t.context, inlineText);
  return result;
}

int32_t setCategory(_qeReference* engine, _qeReference* manager, int32_t category) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  return m ? managerMethods()->setExtraStylingCategory(t.context, m, category) : 0;
}

int32_t setInkEntry(_qeReference* engine, _qeReference* manager, _qeReference* ink) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return 0;
  void* object = services(t.context)->references->resolveReference(t.context, ink);
  if (!object) return 0;
  if (!isA(t.context, object, QE_Ink)) {
    services(t.context)->memory->reportError(t.context, QE_INVALID_OBJECT, "ink is not a qeInk");
    return 0;
  }
  return managerMethods()->setInk(t.context, m, object);
}

_qeReference* getIterator(_qeReference* engine, _qeReference* manager, _qeReference* intervals) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  if (!m) return nullptr;
  void* object = nullptr;
  if (intervals) {
    if (!(object = services(t.context)->references->resolveReference(t.context, intervals))) return nullptr;
    if (!isA(t.context, object, QE_InkIntervals)) {
      services(t.context)->memory->reportError(t.context, QE_INVALID_OBJECT, "intervals is not a qeInkIntervals");
      return nullptr;
    }
  }
  void* iterator = managerMethods()->getIterator(t.context, m, object);
  if (!iterator) return nullptr;
  _qeReference* reference = services(t.context)->references->newReference(t.context, iterator, QE_REFERENCE_ADOPT);
  if (!reference) drop(t.context, iterator);
  return reference;
}

int32_t ignoreOverride(_qeReference* engine, _qeReference* manager, bool ignore) {
  Target t;
  Manager* m = enterManager(engine, manager, t);
  return m ? managerMethods()->ignoreOverrideStyle(t.context, m, ignore ? 1 : 0) : 0;
}

// ---- style iterator

StyleIterator* enterIterator(_qeReference* engine, _qeReference* reference, Target& t) {
  return enterType(engine, reference, QE_StyleIterator, t) ? static_cast<StyleIterator*>(t.object) : nullptr;
}

int32_t itAtEnd(_qeReference* engine, _qeReference* iterator) {
  Target t;
  StyleIterator* s = enterIterator(engine, iterator, t);
  return s ? iteratorIsAtEnd(t.context, s) : -1;
}
int32_t itNext(_qeReference* engine, _qeReference* iterator) {
  Target t;
  StyleIterator* s = enterIterator(engine, iterator, t);
  if (!s) return 0;
  if (iteratorIsAtEnd(t.context, s)) {
    report(t.context, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  return iteratorNext(t.context, s);
}

// Null iterators count as at their end; objects of other types are refused.
template <typename T, typename AtEnd, typename Equal>
int32_t iteratorsEqual(_qeReference* engine, _qeReference* a, _qeReference* b, int32_t type, AtEnd atEnd,
                       Equal equal) {
  Context* context = entryContext(engine);
  if (!context) return -1;
  T* x = nullptr;
  T* y = nullptr;
  if (a) {
    void* o = services(context)->references->resolveReference(context, a);
    if (!o) return -1;
    if (!isA(context, o, type)) {
      report(context, QE_INVALID_OPERATION);
      return -1;
    }
    x = static_cast<T*>(o);
  }
  if (b) {
    void* o = services(context)->references->resolveReference(context, b);
    if (!o) return -1;
    if (!isA(context, o, type)) {
      report(context, QE_INVALID_OBJECT);
      return -1;
    }
    y = static_cast<T*>(o);
  }
  const bool endA = !x || atEnd(context, x), endB = !y || atEnd(context, y);
  if (endA && endB) return 1;
  if (endA != endB) return 0;
  return x->header.methods == y->header.methods ? equal(context, x, y) : 0;
}

int32_t itEquals(_qeReference* engine, _qeReference* a, _qeReference* b) {
  return iteratorsEqual<StyleIterator>(engine, a, b, QE_StyleIterator, iteratorIsAtEnd, iteratorEquals);
}
_qeReference* itStroke(_qeReference* engine, _qeReference* iterator) {
  Target t;
  StyleIterator* s = enterIterator(engine, iterator, t);
  if (!s) return nullptr;
  void* stroke = iteratorStroke(t.context, s);
  if (!stroke) return nullptr;
  _qeReference* reference = services(t.context)->references->newReference(t.context, stroke, QE_REFERENCE_ADOPT);
  if (!reference) drop(t.context, stroke);
  return reference;
}
int32_t itStyle(_qeReference* engine, _qeReference* iterator, QeInkStyle* out) {
  Target t;
  StyleIterator* s = enterIterator(engine, iterator, t);
  if (!s) return 0;
  if (!out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return iteratorStyle(t.context, s, out);
}
int32_t itChanged(_qeReference* engine, _qeReference* iterator) {
  Target t;
  StyleIterator* s = enterIterator(engine, iterator, t);
  return s ? iteratorStyleChanged(t.context, s) : -1;
}
int32_t itInterval(_qeReference* engine, _qeReference* iterator, QeInkInterval* out) {
  Target t;
  StyleIterator* s = enterIterator(engine, iterator, t);
  return s ? iteratorInterval(t.context, s, out) : 0;
}

// ---- selector iterator

SelectorIterator* enterSelectors(_qeReference* engine, _qeReference* reference, Target& t) {
  return enterType(engine, reference, QE_StyleSelectorIterator, t) ? static_cast<SelectorIterator*>(t.object)
                                                                   : nullptr;
}
int32_t selAtEnd(_qeReference* engine, _qeReference* iterator) {
  Target t;
  SelectorIterator* s = enterSelectors(engine, iterator, t);
  return s ? selectorIteratorIsAtEnd(t.context, s) : -1;
}
int32_t selNext(_qeReference* engine, _qeReference* iterator) {
  Target t;
  SelectorIterator* s = enterSelectors(engine, iterator, t);
  if (!s) return 0;
  if (selectorIteratorIsAtEnd(t.context, s)) {
    report(t.context, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  ++s->index;
  return 1;
}
int32_t selEquals(_qeReference* engine, _qeReference* a, _qeReference* b) {
  return iteratorsEqual<SelectorIterator>(engine, a, b, QE_StyleSelectorIterator, selectorIteratorIsAtEnd,
                                          selectorIteratorEquals);
}
int32_t selText(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* out) {
  Target t;
  SelectorIterator* s = enterSelectors(engine, iterator, t);
  if (!s) return 0;
  const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
  void* formatter =
      services(t.context)->types->createObjectWithParams(t.context, QE_StringPrintFormatter, &block, sizeof block);
  if (!formatter || !hold(t.context, formatter)) {
    if (formatter) services(t.context)->types->discardObject(t.context, formatter);
    return 0;
  }
  int32_t result = selectorIteratorText(t.context, s, formatter);
  if (result) {
    int32_t length = 0;
    const char* text = services(t.context)->output->text(t.context, formatter, &length);
    result = text ? exportText(t.context, text, charset, out) : 0;
  }
  drop(t.context, formatter);
  return result;
}
int32_t selStyle(_qeReference* engine, _qeReference* iterator, QeInkStyle* out) {
  Target t;
  SelectorIterator* s = enterSelectors(engine, iterator, t);
  if (!s) return 0;
  if (!out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return selectorIteratorStyle(t.context, s, out);
}

}  // namespace

}  // namespace ink::style

namespace ink {
const QeIStyleManagerApi kStyleManagerApi = {style::loadString, style::loadFile,    style::clearSheets,
                                             style::getSelectors, style::resolve,   style::setCategory,
                                             style::setInkEntry, style::getIterator, style::ignoreOverride};
const QeIStyleIteratorApi kStyleIteratorApi = {style::itAtEnd, style::itNext,    style::itEquals, style::itStroke,
                                               style::itStyle, style::itChanged, style::itInterval};
const QeIStyleSelectorIteratorApi kStyleSelectorIteratorApi = {style::selAtEnd, style::selNext, style::selEquals,
                                                               style::selText, style::selStyle};
}  // namespace ink
