// The gesture event logger (3362). Every failure is silent: the sampler goes on, and the caller's error
// is left as it was.
#include "event_logger.h"

#include "qe/document.h"
#include "qe/ink.h"
#include "qe/io.h"
#include "qe/json.h"
#include "qe/text.h"
#include "sampler.h"
#include "tables.h"

namespace gesture {
namespace {

struct EventLogger {
  QeObjectHeader header;
  void* sampler;  // not held
  void* page;     // not held: the sampler holds it
  char* path;     // owned
  void* ink;      // held
};

EventLogger* loggerOf(void* object) { return static_cast<EventLogger*>(object); }

template <typename Methods>
const Methods* methodsOf(const void* object) {
  return static_cast<const Methods*>(static_cast<const QeObjectHeader*>(object)->methods);
}

// Keeps the caller's error through a silent step.
class QuietErrors {
 public:
  explicit QuietErrors(Context* context)
      : context_(context), saved_(services(context)->memory->exchangeError(context, 0)) {}
  ~QuietErrors() { services(context_)->memory->exchangeError(context_, saved_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  Context* context_;
  int32_t saved_;
};

void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
void freeText(Context* context, char*& text) {
  if (text) services(context)->memory->freeMemory(context, text);
  text = nullptr;
}

void* documentOf(Context* context, void* page) {
  return isA(context, page, QE_Page) ? methodsOf<QeGesturePageMethods>(page)->getDocument(context, page) : nullptr;
}

int32_t isEnabled(Context* context, void* page) {
  QuietErrors quiet(context);
  void* document = documentOf(context, page);
  void* metadata = document ? methodsOf<QeGestureDocumentMethods>(document)->getMetadata(context, document) : nullptr;
  void* json = nullptr;
  QeJsonNode* root = nullptr;
  // A parsed value may stand alone (no document): the node operations come from the document type.
  const auto* m = static_cast<const QeJsonDocumentMethods*>(services(context)->types->getMethodTable(context, QE_JsonDocument));
  if (!metadata || !m || !services(context)->json || !services(context)->json->unwrap(context, metadata, &json, &root) ||
      !root)
    return 0;
  const char* key = QE_GESTURE_EVENT_LOGGER_KEY;
  const QeJsonNode* value =
      m->findMember(context, json, root, key, services(context)->text->stringLength(context, key));
  int32_t flag = 0;
  return value && m->getType(context, json, value) == QE_JSON_BOOLEAN && m->getBoolean(context, json, value, &flag) &&
                 flag
             ? 1
             : 0;
}

// "events/" + page id + "/" + time text + ".jink", or null.
char* logPath(Context* context, const char* id) {
  if (!isSafeEventFolder(id)) return nullptr;
  char time[QE_NUMBER_TEXT_SIZE] = {};
  if (services(context)->text->formatTimestamp(context, services(context)->clock->currentTime(context), time) <= 0)
    return nullptr;
  toEventFileTime(time);
  char* path = nullptr;
  for (const char* part : {"events/", id, "/", static_cast<const char*>(time), ".jink"}) {
    char* joined = services(context)->text->join(context, path ? path : "", part);
    freeText(context, path);
    if (!joined) return nullptr;
    path = joined;
  }
  return path;
}

void added(Context* context, void* object, void* sampler) {
  EventLogger* l = loggerOf(object);
  if (l->ink || !sampler) return;
  QuietErrors quiet(context);
  l->sampler = sampler;
  l->page = static_cast<Sampler*>(sampler)->page;
  if (!isA(context, l->page, QE_Page)) return;
  void* document = documentOf(context, l->page);
  l->path = logPath(context, methodsOf<QeGesturePageMethods>(l->page)->getId(context, l->page));
  l->ink = l->path ? hold(context, services(context)->types->createObject(context, QE_Ink)) : nullptr;
  // The document keeps the entries the log writes into its package.
  const QePropertyDescriptor* property = nullptr;
  void* holder = nullptr;
  const unsigned char one = 1;
  const bool flagged = l->ink && document &&
                       services(context)->objects->getProperty(context, document, QE_DOCUMENT_PROPERTY_AUTO_SAVE,
                                                               &property, &holder) &&
                       property && property->set && property->set(context, holder, &one);
  if (flagged) return;
  drop(context, l->ink);
  l->ink = nullptr;
  freeText(context, l->path);
}

// The finished stroke, copied into the collecting ink through the ink's C API.
void onStrokeDone(Context* context, void* object, int32_t index) {
  EventLogger* l = loggerOf(object);
  if (!l->ink || !l->sampler || index < 0) return;
  QuietErrors quiet(context);
  void* copy = samplerStrokeCopy(context, static_cast<Sampler*>(l->sampler), static_cast<uint32_t>(index));
  if (!copy) return;
  const auto* inkApi = static_cast<const QeZOrePrivApi*>(functionTable(context, QE_ZOrePriv));
  const QeReferenceServices* references = services(context)->references;
  _qeReference* item = references->newReference(context, copy, 0);
  if (!item) {
    services(context)->types->discardObject(context, copy);
    return;
  }
  _qeReference* ink = references->newReference(context, l->ink, 0);
  if (ink && inkApi && inkApi->addStroke) inkApi->addStroke(context->engine, ink, item);
  if (ink) references->releaseReference(context, ink, 0);
  references->releaseReference(context, item, 0);
}

int32_t strokeCountOf(Context* context, void* ink) {
  if (!services(context)->objects->queryInterface(context, ink, QE_ZOreStrokeSet)) return 0;
  const auto* sets = static_cast<const QeZOreStrokeSetApi*>(functionTable(context, QE_ZOreStrokeSet));
  _qeReference* reference = services(context)->references->newReference(context, ink, 0);
  if (!reference) return 0;
  const int32_t count = sets && sets->getStrokeCount ? sets->getStrokeCount(context->engine, reference) : 0;
  services(context)->references->releaseReference(context, reference, 0);
  return count;
}

void removed(Context* context, void* object, void*) {
  EventLogger* l = loggerOf(object);
  if (!l->ink || !l->path) return;
  QuietErrors quiet(context);
  if (strokeCountOf(context, l->ink) <= 0) return;
  void* document = documentOf(context, l->page);
  if (!document) return;
  const QeStringPrintFormatterParameters parameters{0, QE_EOL_UNIX};
  void* formatter = hold(context, services(context)->types->createObjectWithParams(
                                      context, QE_StringPrintFormatter, &parameters, sizeof parameters));
  if (!formatter) return;
  const QeOutputServices* output = services(context)->output;
  int32_t byteCount = 0;
  const char* text = nullptr;
  if (output->print(context, formatter, "%vp", l->ink) && output->status(context, formatter) &&
      (text = output->text(context, formatter, &byteCount)) && byteCount > 0)
    methodsOf<QeGestureDocumentMethods>(document)->storeBytes(context, document, l->path, text,
                                                               static_cast<uint32_t>(byteCount), 0);
  drop(context, formatter);
}

void nothing(Context*, void*, int32_t) {}
void nothingSample(Context*, void*, int32_t, int32_t) {}
const QeSamplerListenerInvokers kListener = {added, removed, nothingSample, onStrokeDone, nothing};

const void* getInterface(Context*, int32_t id) { return id == QE_ZOreSamplerListener ? &kListener : nullptr; }

uint32_t instanceSize() { return sizeof(EventLogger); }

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  EventLogger* l = loggerOf(object);
  l->sampler = l->page = l->ink = nullptr;
  l->path = nullptr;
  return 1;
}

void destroy(Context* context, void* object) {
  EventLogger* l = loggerOf(object);
  freeText(context, l->path);
  drop(context, l->ink);
  l->ink = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

const QeMethodTableHeader kMethods = {destroy, descriptorAt(kEventLoggerIndex)};
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};

}  // namespace

const QeClassRecord kEventLoggerClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

bool eventLoggerReady(const void* logger) {
  const auto* l = static_cast<const EventLogger*>(logger);
  return l && l->ink && l->path;
}

const EventLoggerFunctions kEventLoggerFunctions = {isEnabled};

}  // namespace gesture
