#include "counted_tables.h"

#include <mutex>

#include "qe/json.h"
#include "qe/qe.h"
#include "qe/text.h"
#include "real_function.h"

namespace counted_tables {

Counts& counts() {
  static Counts c;
  return c;
}

namespace {

// The engine's own tables, and copies whose counted entries count and forward.
QeICharsetPriv gCharset;
QeIJson gJson;
const QeICharsetPriv* gRealCharset = nullptr;
const QeIJson* gRealJson = nullptr;
std::mutex gMutex;

int32_t countedConvert(_qeReference* e, _qeReference* c, const _qeString* in, _qeReference* o, _qeString* out) {
  counts().convert.fetch_add(1);
  return gRealCharset->convert(e, c, in, o, out);
}

int32_t countedToLowercase(_qeReference* e, _qeReference* c, const _qeString* l, const _qeString* t, _qeString* o) {
  counts().toLowercase.fetch_add(1);
  return gRealCharset->toLowercase(e, c, l, t, o);
}

int32_t countedGetStringValue(_qeReference* e, _qeReference* v, _qeReference* c, _qeString* out) {
  counts().getStringValue.fetch_add(1);
  return gRealJson->getStringValue(e, v, c, out);
}

int32_t countedGetStringValueForPath2(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p,
                                      _qeString* out, const _qeString* d) {
  counts().getStringValueForPath2.fetch_add(1);
  return gRealJson->getStringValueForPath2(e, v, c, p, out, d);
}

const void* counted(int32_t interfaceId, const void* table) {
  if (!table) return table;
  std::lock_guard<std::mutex> lock(gMutex);
  if (interfaceId == QE_ICharsetPriv) {
    gRealCharset = static_cast<const QeICharsetPriv*>(table);
    gCharset = *gRealCharset;
    gCharset.convert = countedConvert;
    gCharset.toLowercase = countedToLowercase;
    return &gCharset;
  }
  if (interfaceId == QE_IJson) {
    gRealJson = static_cast<const QeIJson*>(table);
    gJson = *gRealJson;
    gJson.getStringValue = countedGetStringValue;
    gJson.getStringValueForPath2 = countedGetStringValueForPath2;
    return &gJson;
  }
  return table;
}

}  // namespace
}  // namespace counted_tables

extern "C" {

const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  static auto next = engine_calls::real<decltype(&qeGetInterface)>("qeGetInterface");
  return counted_tables::counted(interfaceId, next(engine, interfaceId));
}

_qeReference* qeCreateObjectEx(_qeReference* engine, int32_t typeId, const void* parameters, int32_t byteSize) {
  static auto next = engine_calls::real<decltype(&qeCreateObjectEx)>("qeCreateObjectEx");
  counted_tables::counts().lastCreateExTypeId.store(typeId);
  counted_tables::counts().lastCreateExSize.store(byteSize);
  return next(engine, typeId, parameters, byteSize);
}

}  // extern "C"
