// Stored form of the recognizer settings (current version 261) and how older versions read back.
#include "settings.h"
#include "stored.h"

namespace gesture {
namespace {

using Fields = QeGestureSettingsFields;

constexpr int32_t kOldestVersion = 256;
constexpr int32_t kCurrentVersion = QE_GESTURE_SETTINGS_VERSION;
constexpr uint32_t kDrawing = QE_GESTURE_CONTEXT_DRAWING;

class Writer {
 public:
  Writer(Context* context, const ElementStream* s) : context_(context), s_(s) {}
  bool bytes(const void* data, uint32_t count) { return ok_ = ok_ && s_->write(context_, s_->stream, data, 1, count); }
  bool words(const void* data, uint32_t count) { return ok_ = ok_ && s_->write(context_, s_->stream, data, 4, count); }
  bool ok() const { return ok_; }

 private:
  Context* context_;
  const ElementStream* s_;
  bool ok_ = true;
};

class Reader {
 public:
  Reader(Context* context, const ElementStream* s) : context_(context), s_(s) {}
  // Reads when `present`, else leaves the field as it is.
  bool bytes(void* data, uint32_t count, bool present = true) {
    return ok_ = ok_ && (!present || s_->read(context_, s_->stream, data, 1, count));
  }
  bool words(void* data, uint32_t count, bool present = true) {
    return ok_ = ok_ && (!present || s_->read(context_, s_->stream, data, 4, count));
  }
  bool ok() const { return ok_; }

 private:
  Context* context_;
  const ElementStream* s_;
  bool ok_ = true;
};

int32_t write(Context* context, void* object, const ElementStream* stream) {
  const Fields& f = static_cast<QeGestureSettings*>(object)->fields;
  Writer w(context, stream);
  w.words(f.detectionSensitivity, QE_GESTURE_GEOMETRY_COUNT);
  w.bytes(f.intentEnabled, sizeof f.intentEnabled);
  w.bytes(f.typeEnabled, sizeof f.typeEnabled);
  const int32_t* delays[] = {&f.gestureDecisionDelay,    &f.gestureFastDecisionDelay, &f.overwriteAndInsertGestureDecisionDelay,
                             &f.tapGestureDecisionDelay, &f.eraseGestureDecisionDelay, &f.eraseGestureDelay,
                             &f.tapContextGestureDelay,  &f.tapGestureDelay,          &f.longPressGestureDelay};
  for (const int32_t* d : delays) w.words(d, 1);
  w.words(&f.tapSpacing, 1);
  w.words(&f.tapRadius, 1);
  const uint8_t bools[] = {f.tapWithoutContext, f.doubleTapWithoutContext, f.longPressWithoutContext, f.option112,
                           f.unselectedShapes,  f.option116,               f.option120};
  w.bytes(bools, sizeof bools);
  w.words(&f.undefinedGeometryScore, 1);
  w.words(&f.option107, 1);
  w.words(&f.addStrokesCooldownGestureDecisionDelay, 1);
  w.words(&f.option115, 1);
  w.words(f.analysisParameter, 34);
  w.bytes(&f.tapOnWord, 1);
  w.words(f.analysisParameter + 34, 20);
  return w.ok();
}

// Reads into a copy of the object's fields; the object changes only when the whole form was read, and a
// version this code does not know is refused.
int32_t read(Context* context, void* object, const ElementStream* stream, int32_t v) {
  if (v < kOldestVersion || v > kCurrentVersion) {
    report(context, QE_INVALID_VERSION);
    return 0;
  }
  Fields f = static_cast<QeGestureSettings*>(object)->fields;
  Reader r(context, stream);
  const bool drawingRows = v > 256, since258 = v >= 258;
  r.words(f.detectionSensitivity, QE_GESTURE_GEOMETRY_COUNT);
  r.bytes(f.intentEnabled, sizeof f.intentEnabled[0] * kDrawing);
  r.bytes(f.intentEnabled[kDrawing], sizeof f.intentEnabled[0], drawingRows);
  r.bytes(f.typeEnabled, sizeof f.typeEnabled[0] * kDrawing);
  r.bytes(f.typeEnabled[kDrawing], sizeof f.typeEnabled[0], drawingRows);
  if (!drawingRows) {
    uint8_t intents[QE_GESTURE_CONTEXT_COUNT][QE_GESTURE_INTENT_COUNT];
    uint8_t types[QE_GESTURE_CONTEXT_COUNT][QE_GESTURE_TYPE_COUNT];
    settingsFunctions(context)->defaultRules(context, kDrawing, intents, nullptr, types, nullptr);
    std::memcpy(f.intentEnabled[kDrawing], intents[kDrawing], sizeof intents[kDrawing]);
    std::memcpy(f.typeEnabled[kDrawing], types[kDrawing], sizeof types[kDrawing]);
  }
  r.words(&f.gestureDecisionDelay, 1);
  r.words(&f.gestureFastDecisionDelay, 1, since258);
  r.words(&f.overwriteAndInsertGestureDecisionDelay, 1);
  r.words(&f.tapGestureDecisionDelay, 1);
  r.words(&f.eraseGestureDecisionDelay, 1);
  r.words(&f.eraseGestureDelay, 1);
  r.words(&f.tapContextGestureDelay, 1);
  r.words(&f.tapGestureDelay, 1);
  r.words(&f.longPressGestureDelay, 1);
  r.words(&f.tapSpacing, 1);
  r.words(&f.tapRadius, 1);
  r.bytes(&f.tapWithoutContext, 1);
  r.bytes(&f.doubleTapWithoutContext, 1);
  r.bytes(&f.longPressWithoutContext, 1, since258);
  r.bytes(&f.option112, 1);
  r.bytes(&f.unselectedShapes, 1);
  r.bytes(&f.option116, 1, since258);
  r.bytes(&f.option120, 1, v >= 261);
  r.words(&f.undefinedGeometryScore, 1);
  r.words(&f.option107, 1);
  r.words(&f.addStrokesCooldownGestureDecisionDelay, 1);
  r.words(&f.option115, 1);
  for (int k = 0; k < 34; ++k) r.words(&f.analysisParameter[k], 1, k != 17 || drawingRows);
  r.bytes(&f.tapOnWord, 1, since258);
  if (v == 258) f.tapOnWord = !f.tapOnWord;
  for (int k = 34; k < 54; ++k) {
    bool present = true;
    if (k == 34 || k == 35) present = since258;
    if (k == 38 || k == 43 || k == 53) present = drawingRows;
    if (k == 42) present = v >= 260;
    r.words(&f.analysisParameter[k], 1, present);
  }
  if (v == 256) {
    uint32_t dropped[4];
    r.words(dropped, 4);
  }
  if (!r.ok()) return 0;
  // Booleans are kept as 0 or 1 whatever byte was stored.
  for (uint8_t* b : {&f.tapWithoutContext, &f.doubleTapWithoutContext, &f.longPressWithoutContext, &f.option112,
                     &f.unselectedShapes, &f.option116, &f.option120, &f.tapOnWord})
    *b = *b != 0;
  static_cast<QeGestureSettings*>(object)->fields = f;
  return 1;
}

int32_t version(Context*) { return kCurrentVersion; }

}  // namespace

const StoredObject kSettingsStored = {read, version, write};

}  // namespace gesture
