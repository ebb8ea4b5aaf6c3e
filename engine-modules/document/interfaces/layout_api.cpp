// QE_ILayout (3225) as clients call it: on a page's "layout" element, or on a page selection, which answers
// the reading entries over its page's layout and refuses the writing ones. Each entry checks its target and
// arguments, converts the texts and hands the call to the target's own table.
#include <cfloat>
#include <cmath>
#include <optional>

#include "interfaces/entry.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::api {
namespace {

constexpr const char* kNotLayout = "target is does not implement qeILayout";
constexpr const char* kNoInterface = "target does not implement this interface";

void fail(Context* c, int32_t code, const char* message) {
  if (message)
    services(c)->memory->reportError(c, code, message);
  else
    report(c, code);
}

// The target and its table: a layout element's full table or a page selection's read-only view.
struct Layout {
  Context* c = nullptr;
  void* o = nullptr;
  const QeLayoutImpl* element = nullptr;
  const QeLayoutViewImpl* view = nullptr;
  explicit operator bool() const { return element || view; }
};

Layout enter(QeRef engine, QeRef target, const char* missing = nullptr) {
  Layout l;
  Context* c = entryContext(engine);
  if (!c) return l;
  void* o = services(c)->references->resolveReference(c, target);
  if (!o) return l;
  const void* own = implementation(c, o, QE_ILayout);
  if (!own || own == QE_INTERFACE_API_TABLE) {
    fail(c, QE_INVALID_OPERATION, missing);
    return l;
  }
  l.c = c;
  l.o = o;
  if (isA(c, o, QE_PageSelection))
    l.view = static_cast<const QeLayoutViewImpl*>(own);
  else
    l.element = static_cast<const QeLayoutImpl*>(own);
  return l;
}

// A writing slot of a page selection: it reports why, and there is no object.
void* refusal(const Layout& l, QeLayoutViewRefusal slot) {
  slot(l.c, l.o);
  return nullptr;
}

// An object argument; null when it does not resolve (the core has reported).
void* object(Context* c, QeRef reference) {
  return reference ? services(c)->references->resolveReference(c, reference) : nullptr;
}
bool isStroke(Context* c, void* o) { return isA(c, o, QE_InkStroke) || isA(c, o, QE_InkItem); }
bool bad(Context* c, int32_t code, const char* message = nullptr) {
  fail(c, code, message);
  return false;
}

// A text argument converted. A null record is absent; a record without bytes is the empty text. Optional
// texts that come out empty are passed on as absent.
class Arg {
 public:
  Arg(Context* c, QeRef charset, const _qeString* s, bool optional = false) : optional_(optional) {
    if (s && s->bytes) text_.emplace(c, charset, s);
    empty_ = s && !s->bytes;
  }
  bool failed() const { return text_ && !*text_; }
  const char* get() const {
    if (!text_) return empty_ && !optional_ ? "" : nullptr;
    const char* t = text_->get();
    return optional_ && t && !*t ? nullptr : t;
  }

 private:
  std::optional<Text> text_;
  bool empty_ = false;
  bool optional_;
};

QeRef adopt(Context* c, void* held) {
  if (!held) return nullptr;
  QeRef reference = services(c)->references->newReference(c, held, QE_REFERENCE_ADOPT);
  if (!reference) services(c)->types->discardObject(c, held);
  return reference;
}

// A just-made object (the iterators) carries no hold yet: the reference is its first.
QeRef fresh(Context* c, void* made) {
  QeRef reference = made ? services(c)->references->newReference(c, made, 0) : nullptr;
  if (made && !reference) services(c)->types->discardObject(c, made);
  return reference;
}

float narrow(double v) {
  if (std::isnan(v)) return NAN;
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

// ---- viewport, layers, transforms

int32_t getViewport(QeRef e, QeRef t, float* v) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!v) return bad(l.c, QE_INVALID_USER_BUFFER);
  return l.view ? l.view->getViewport(l.c, l.o, v, v + 1, v + 2, v + 3)
                : l.element->getViewport(l.c, l.o, v, v + 1, v + 2, v + 3);
}
int32_t setViewport(QeRef e, QeRef t, const float* v) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!v) return bad(l.c, QE_INVALID_USER_BUFFER);
  return l.view ? l.view->setViewport(l.c, l.o) : l.element->setViewport(l.c, l.o, v[0], v[1], v[2], v[3]);
}
int32_t layerCount(const Layout& l) {
  return l.view ? l.view->getLayerCount(l.c, l.o) : l.element->getLayerCount(l.c, l.o);
}
int32_t getLayerCount(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  return l ? layerCount(l) : -1;
}
QeRef layers(const Layout& l, const char* id) {
  return fresh(l.c, l.view ? l.view->getLayer(l.c, l.o, id) : l.element->getLayer(l.c, l.o, id));
}
QeRef getLayer(QeRef e, QeRef t, QeRef cs, const _qeString* id) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!id) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  Arg text(l.c, cs, id);
  return text.failed() ? nullptr : layers(l, text.get());
}
QeRef getLayers(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  return l ? layers(l, nullptr) : nullptr;
}
int32_t appendLayer(const Layout& l, QeRef cs, const _qeString* id, int32_t position) {
  Arg text(l.c, cs, id);
  if (text.failed()) return 0;
  return l.view ? l.view->addLayer(l.c, l.o) : l.element->addLayer(l.c, l.o, text.get(), position);
}
int32_t addLayer(QeRef e, QeRef t, QeRef cs, const _qeString* id) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!id) return bad(l.c, QE_INVALID_USER_BUFFER);
  return appendLayer(l, cs, id, -1);
}
int32_t insertLayer(QeRef e, QeRef t, QeRef cs, const _qeString* id, int32_t position) {
  Layout l = enter(e, t, kNotLayout);
  if (!l) return 0;
  if (!id) return bad(l.c, QE_INVALID_USER_BUFFER, "id must not be NULL");
  const int32_t count = layerCount(l);
  if (count < 0) return 0;
  if (position < 0 || position > count) return bad(l.c, QE_INVALID_ARGUMENT, "invalid insertion position");
  return appendLayer(l, cs, id, position == count ? -1 : position);
}
int32_t getTransform(QeRef e, QeRef t, QeRef cs, const _qeString* id, float* out) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!id || !out) return bad(l.c, QE_INVALID_USER_BUFFER);
  Arg text(l.c, cs, id);
  if (text.failed()) return 0;
  double m[6] = {};
  const int32_t ok = l.view ? l.view->getTransform(l.c, l.o, text.get(), m)
                            : l.element->getTransform(l.c, l.o, text.get(), m);
  if (ok)
    for (int k = 0; k < 6; ++k) out[k] = narrow(m[k]);
  return ok;
}

// ---- pens and fonts

int32_t getPenCount(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  return !l ? -1 : l.view ? l.view->getPenCount(l.c, l.o) : l.element->getPenCount(l.c, l.o);
}
QeRef pens(const Layout& l, const char* id) {
  return fresh(l.c, l.view ? l.view->getPen(l.c, l.o, id) : l.element->getPen(l.c, l.o, id));
}
QeRef getPen(QeRef e, QeRef t, QeRef cs, const _qeString* id) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!id) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  Arg text(l.c, cs, id);
  return text.failed() ? nullptr : pens(l, text.get());
}
QeRef getPens(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  return l ? pens(l, nullptr) : nullptr;
}
int32_t addPen(QeRef e, QeRef t, QeRef cs, const _qeString* id, const QePenData* data) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!id || !data) return bad(l.c, QE_INVALID_USER_BUFFER);
  Arg text(l.c, cs, id);
  if (text.failed()) return 0;
  return l.view ? l.view->addPen(l.c, l.o) : l.element->addPen(l.c, l.o, text.get(), data);
}
int32_t getFontCount(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  return !l ? -1 : l.view ? l.view->getFontCount(l.c, l.o) : l.element->getFontCount(l.c, l.o);
}
QeRef fonts(const Layout& l, const char* id) {
  return fresh(l.c, l.view ? l.view->getFont(l.c, l.o, id) : l.element->getFont(l.c, l.o, id));
}
QeRef getFont(QeRef e, QeRef t, QeRef cs, const _qeString* id) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!id) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  Arg text(l.c, cs, id);
  return text.failed() ? nullptr : fonts(l, text.get());
}
QeRef getFonts(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  return l ? fonts(l, nullptr) : nullptr;
}
int32_t addFont(QeRef e, QeRef t, QeRef cs, const _qeString* id, const QeFontData* data) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!id || !data) return bad(l.c, QE_INVALID_USER_BUFFER);
  if (!data->family || !data->style || !data->variant) return bad(l.c, QE_INVALID_ARGUMENT);
  Arg text(l.c, cs, id);
  if (text.failed()) return 0;
  return l.view ? l.view->addFont(l.c, l.o) : l.element->addFont(l.c, l.o, text.get(), data);
}

// ---- adding

QeRef strokeInto(QeRef e, QeRef t, QeRef cs, const _qeString* layer, QeRef strokeRef, const _qeString* pen,
                 const _qeString* style) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  void* stroke = object(l.c, strokeRef);
  if (!stroke) {
    if (!errorCode(l.c)) report(l.c, QE_INVALID_OBJECT);
    return nullptr;
  }
  if (!isStroke(l.c, stroke)) return bad(l.c, QE_INVALID_OBJECT), nullptr;
  if (!layer) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  Arg id(l.c, cs, layer), p(l.c, cs, pen, true), s(l.c, cs, style, true);
  if (id.failed() || p.failed() || s.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addStroke)
                           : l.element->addStroke(l.c, l.o, id.get(), stroke, p.get(), s.get()));
}
QeRef addStroke(QeRef e, QeRef t, QeRef cs, const _qeString* layer, QeRef stroke, const _qeString* pen) {
  return strokeInto(e, t, cs, layer, stroke, pen, nullptr);
}
QeRef addStroke2(QeRef e, QeRef t, QeRef cs, const _qeString* layer, QeRef stroke, const _qeString* pen,
                 const _qeString* style) {
  return strokeInto(e, t, cs, layer, stroke, pen, style);
}
QeRef guideInto(Layout& l, QeRef cs, const _qeString* layer, const _qeString* guide, const _qeString* style,
                const _qeString* overrideStyle) {
  Arg id(l.c, cs, layer), g(l.c, cs, guide), s(l.c, cs, style, true), o(l.c, cs, overrideStyle, true);
  if (id.failed() || g.failed() || s.failed() || o.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addGuide)
                           : l.element->addGuide(l.c, l.o, id.get(), g.get(), s.get(), o.get()));
}
QeRef addGuide(QeRef e, QeRef t, QeRef cs, const _qeString* layer, const _qeString* guide,
               const _qeString* style) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!layer || !guide || !style) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  return guideInto(l, cs, layer, guide, style, nullptr);
}
QeRef addGuide2(QeRef e, QeRef t, QeRef cs, const _qeString* layer, const _qeString* guide,
                const _qeString* style, const _qeString* overrideStyle) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!layer || !guide) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  return guideInto(l, cs, layer, guide, style, overrideStyle);
}
QeRef addObject(QeRef e, QeRef t, QeRef cs, const _qeString* layer, const _qeString* url, const float* rectangle,
                const _qeString* mimeType) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!layer || !rectangle || !url) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  Arg id(l.c, cs, layer), u(l.c, cs, url), m(l.c, cs, mimeType, true);
  if (id.failed() || u.failed() || m.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addObject)
                           : l.element->addObject(l.c, l.o, id.get(), u.get(), rectangle, m.get()));
}
QeRef addLayoutItem(QeRef e, QeRef t, QeRef cs, const _qeString* layer, QeRef itemRef) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  void* item = object(l.c, itemRef);
  if (!item) {
    if (!errorCode(l.c)) report(l.c, QE_INVALID_OBJECT);
    return nullptr;
  }
  if (!isA(l.c, item, QE_LayoutItem)) return bad(l.c, QE_INVALID_OBJECT), nullptr;
  if (!layer) return bad(l.c, QE_INVALID_USER_BUFFER), nullptr;
  Arg id(l.c, cs, layer);
  if (id.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addLayoutItem) : l.element->addLayoutItem(l.c, l.o, id.get(), item));
}

// The group argument of the group entries: it must answer QE_ILayoutGroup.
void* groupOf(Context* c, QeRef reference) {
  void* g = object(c, reference);
  if (!g) {
    if (!errorCode(c)) report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  const void* own = implementation(c, g, QE_ILayoutGroup);
  if (!own || own == QE_INTERFACE_API_TABLE) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "group does not implement qeILayoutGroup");
    return nullptr;
  }
  return g;
}
QeRef addStrokeToGroup(QeRef e, QeRef t, QeRef groupRef, QeRef strokeRef, QeRef cs, const _qeString* pen,
                       const _qeString* style) {
  Layout l = enter(e, t, kNotLayout);
  if (!l) return nullptr;
  void* group = groupOf(l.c, groupRef);
  if (!group) return nullptr;
  void* stroke = object(l.c, strokeRef);
  if (!stroke || !isStroke(l.c, stroke)) {
    if (stroke || !errorCode(l.c)) bad(l.c, QE_INVALID_OBJECT, "stroke is not a qeInkStroke");
    return nullptr;
  }
  Arg p(l.c, cs, pen, true), s(l.c, cs, style, true);
  if (p.failed() || s.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addStrokeToGroup)
                           : l.element->addStrokeToGroup(l.c, l.o, group, stroke, p.get(), s.get()));
}
QeRef addGuideToGroup(QeRef e, QeRef t, QeRef groupRef, QeRef cs, const _qeString* guide, const _qeString* style,
                      const _qeString* overrideStyle) {
  Layout l = enter(e, t, kNotLayout);
  if (!l) return nullptr;
  void* group = groupOf(l.c, groupRef);
  if (!group) return nullptr;
  if (!guide) return bad(l.c, QE_INVALID_USER_BUFFER, "guideId must not be NULL"), nullptr;
  Arg g(l.c, cs, guide), s(l.c, cs, style, true), o(l.c, cs, overrideStyle, true);
  if (g.failed() || s.failed() || o.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addGuideToGroup)
                           : l.element->addGuideToGroup(l.c, l.o, group, g.get(), s.get(), o.get()));
}
QeRef addObjectToGroup(QeRef e, QeRef t, QeRef groupRef, QeRef cs, const _qeString* url, const float* rectangle,
                       const _qeString* mimeType) {
  Layout l = enter(e, t, kNotLayout);
  if (!l) return nullptr;
  void* group = groupOf(l.c, groupRef);
  if (!group) return nullptr;
  if (!url || !rectangle) return bad(l.c, QE_INVALID_USER_BUFFER, "url and rectangle must not be NULL"), nullptr;
  Arg u(l.c, cs, url), m(l.c, cs, mimeType, true);
  if (u.failed() || m.failed()) return nullptr;
  return adopt(l.c, l.view ? refusal(l, l.view->addObjectToGroup)
                           : l.element->addObjectToGroup(l.c, l.o, group, u.get(), rectangle, m.get()));
}
QeRef addLayoutItemToGroup(QeRef e, QeRef t, QeRef groupRef, QeRef itemRef) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  void* group = groupOf(l.c, groupRef);
  if (!group) return nullptr;
  void* item = object(l.c, itemRef);
  if (!item || !isA(l.c, item, QE_LayoutItem)) {
    if (item || !errorCode(l.c)) bad(l.c, QE_INVALID_OBJECT, "item is not a qeLayoutItem");
    return nullptr;
  }
  return adopt(l.c, l.view ? refusal(l, l.view->addLayoutItemToGroup)
                           : l.element->addLayoutItemToGroup(l.c, l.o, group, item));
}

// ---- styles

void* pageSelection(Context* c, QeRef reference, const char* message = nullptr) {
  void* s = object(c, reference);
  if (s && isA(c, s, QE_PageSelection)) return s;
  if (s || !errorCode(c)) fail(c, QE_INVALID_OBJECT, message);
  return nullptr;
}
int32_t styleSelection(QeRef e, QeRef t, QeRef selectionRef, QeRef cs, const _qeString* style,
                       const _qeString* overrideStyle, bool either) {
  Layout l = enter(e, t);
  if (!l) return 0;
  void* selection = pageSelection(l.c, selectionRef);
  if (!selection) return 0;
  if (either ? !style && !overrideStyle : !style) return bad(l.c, QE_INVALID_USER_BUFFER);
  Arg s(l.c, cs, style, either), o(l.c, cs, overrideStyle, true);
  if (s.failed() || o.failed()) return 0;
  return l.view ? l.view->applyStyle(l.c, l.o) : l.element->applyStyle(l.c, l.o, selection, s.get(), o.get());
}
int32_t applyStyle(QeRef e, QeRef t, QeRef selection, QeRef cs, const _qeString* style) {
  return styleSelection(e, t, selection, cs, style, nullptr, false);
}
int32_t applyStyle2(QeRef e, QeRef t, QeRef selection, QeRef cs, const _qeString* style,
                    const _qeString* overrideStyle) {
  return styleSelection(e, t, selection, cs, style, overrideStyle, true);
}
int32_t removeStyle(QeRef e, QeRef t, QeRef selectionRef, QeRef cs, const _qeString* style) {
  Layout l = enter(e, t);
  if (!l) return 0;
  void* selection = pageSelection(l.c, selectionRef);
  if (!selection) return 0;
  if (!style) return bad(l.c, QE_INVALID_USER_BUFFER);
  Arg s(l.c, cs, style);
  if (s.failed()) return 0;
  return l.view ? l.view->removeStyle(l.c, l.o) : l.element->removeStyle(l.c, l.o, selection, s.get());
}
int32_t resolveStyle2(QeRef e, QeRef t, int32_t typeId, QeRef cs, const _qeString* style,
                      const _qeString* overrideStyle, void* inkStyle) {
  Layout l = enter(e, t);
  if (!l) return 0;
  if (!inkStyle) return bad(l.c, QE_INVALID_USER_BUFFER);
  Arg s(l.c, cs, style, true), o(l.c, cs, overrideStyle, true);
  if (s.failed() || o.failed()) return 0;
  return l.view ? l.view->resolveStyle(l.c, l.o)
                : l.element->resolveStyle(l.c, l.o, typeId, s.get(), o.get(), inkStyle);
}
int32_t resolveStyle(QeRef e, QeRef t, int32_t typeId, QeRef cs, const _qeString* style, void* inkStyle) {
  return resolveStyle2(e, t, typeId, cs, style, nullptr, inkStyle);
}

// What the per-style sink hands each style to.
struct StyleSink {
  QeLayoutStyleCallback callback;
  QeRef engine;
  QeRef target;
  QeRef charset;
  void* user;
  Context* c;
  int32_t ok;
};
void styleToClient(void* user, const char* style) {
  auto* s = static_cast<StyleSink*>(user);
  Context* c = s->c;
  char* bytes = nullptr;
  _qeString out{nullptr, 0};
  void* to = nullptr;
  if (s->ok && charsetOf(c, s->charset, &to)) {
    const QeTextView view{style ? style : "", QE_TEXT_ZERO_TERMINATED, 0};
    _qeString measure{nullptr, 0};
    if (services(c)->strings->exportString(c, &view, defaultCharset(c), &measure, to) && measure.byteCount >= 0 &&
        (bytes = static_cast<char*>(allocate(c, static_cast<uint32_t>(measure.byteCount) + 1)))) {
      out = {bytes, measure.byteCount};
      if (services(c)->strings->exportString(c, &view, defaultCharset(c), &out, to))
        bytes[measure.byteCount] = 0;
      else
        out = {nullptr, 0};
    }
  }
  if (!out.bytes) {
    // The caller still hears of the style, as an empty text, and the entry fails.
    s->ok = 0;
    out = {"", 0};
  }
  s->callback(s->engine, s->target, s->charset, &out, s->user);
  if (bytes) release(c, bytes);
}
bool listableType(int32_t typeId) {
  switch (typeId) {
    case QE_InkItem:
    case QE_Ink:
    case QE_Glyph:
    case QE_ArcPrimitive:
    case QE_LinePrimitive:
    case QE_PointPrimitive: return true;
    default: return false;
  }
}
int32_t listStyles(QeRef e, QeRef t, QeRef selectionRef, int32_t typeId, QeRef cs, const _qeString* properties,
                   QeLayoutStyleCallback callback, void* user) {
  Layout l = enter(e, t, kNoInterface);
  if (!l) return 0;
  void* selection = pageSelection(l.c, selectionRef, "selection is not a PageSelection");
  if (!selection) return 0;
  if (!listableType(typeId)) return bad(l.c, QE_INVALID_OPERATION, "typeId is not supported");
  if (!properties) return bad(l.c, QE_INVALID_USER_BUFFER, "properties is NULL");
  if (!callback) return bad(l.c, QE_INVALID_OPERATION, "callback is NULL");
  Arg p(l.c, cs, properties);
  if (p.failed()) return 0;
  StyleSink sink{callback, e, t, cs, user, l.c, 1};
  const int32_t ok = l.view ? l.view->listStyles(l.c, l.o)
                            : l.element->listStyles(l.c, l.o, selection, typeId, p.get(), styleToClient, &sink);
  return ok ? sink.ok : 0;
}

// ---- font space widths: an ordered comparison, so a NaN is refused as well
bool positiveSize(Context* c, float size) {
  return size > 0 || bad(c, QE_INVALID_ARGUMENT, "fontSize is not strictly positive.");
}
int32_t setFontSpaceWidth(QeRef e, QeRef t, QeRef cs, const _qeString* font, float size, float width) {
  Layout l = enter(e, t, kNoInterface);
  if (!l || !positiveSize(l.c, size)) return 0;
  if (!(width > 0)) return bad(l.c, QE_INVALID_ARGUMENT, "spaceWidth is not strictly positive.");
  Arg f(l.c, cs, font, true);
  if (f.failed()) return 0;
  return l.view ? l.view->setFontSpaceWidth(l.c, l.o) : l.element->setFontSpaceWidth(l.c, l.o, f.get(), size, width);
}
int32_t hasFontSpaceWidth(QeRef e, QeRef t, QeRef cs, const _qeString* font, float size) {
  Layout l = enter(e, t, kNoInterface);
  if (!l || !positiveSize(l.c, size)) return -1;
  Arg f(l.c, cs, font, true);
  if (f.failed()) return -1;
  return l.view ? l.view->hasFontSpaceWidth(l.c, l.o) : l.element->hasFontSpaceWidth(l.c, l.o, f.get(), size);
}
float getFontSpaceWidth(QeRef e, QeRef t, QeRef cs, const _qeString* font, float size) {
  Layout l = enter(e, t, kNoInterface);
  if (!l || !positiveSize(l.c, size)) return -1.0f;
  Arg f(l.c, cs, font, true);
  if (f.failed()) return -1.0f;
  return l.view ? l.view->getFontSpaceWidth(l.c, l.o) : l.element->getFontSpaceWidth(l.c, l.o, f.get(), size);
}

int32_t replaceInAttributes(QeRef e, QeRef t, QeRef cs, const _qeString* attribute, const _qeString* value,
                            const _qeString* replacement) {
  Layout l = enter(e, t, kNotLayout);
  if (!l) return 0;
  if (!attribute) return bad(l.c, QE_INVALID_USER_BUFFER, "attribute must not be NULL");
  if (!replacement) return bad(l.c, QE_INVALID_USER_BUFFER, "replacement must not be NULL");
  Arg a(l.c, cs, attribute), v(l.c, cs, value), r(l.c, cs, replacement);
  if (a.failed() || v.failed() || r.failed()) return 0;
  return l.view ? l.view->replaceInAttributes(l.c, l.o)
                : l.element->replaceInAttributes(l.c, l.o, a.get(), v.get(), r.get());
}

// ---- the page of a layout element
QeRef getPage(QeRef e, QeRef t) {
  Layout l = enter(e, t);
  if (!l) return nullptr;
  if (!l.element || !isA(l.c, l.o, QE_DomNode)) return bad(l.c, QE_INVALID_OPERATION), nullptr;
  QeDomNode* node = services(l.c)->dom->nodeOfObject(l.c, l.o);
  void* page = node ? services(l.c)->dom->getOwner(l.c, services(l.c)->dom->ownerTree(l.c, node)) : nullptr;
  if (!page || !isA(l.c, page, QE_Page)) return bad(l.c, QE_INVALID_STATE), nullptr;
  if (isA(l.c, page, QE_DocumentPage)) return services(l.c)->references->newReference(l.c, page, 0);
  const QeDocumentPageParameters block = {page, page::methodsOf(page)->getDocument(l.c, page)};
  return fresh(l.c, services(l.c)->types->createObjectWithParams(l.c, QE_DocumentPage, &block, sizeof block));
}

}  // namespace
}  // namespace doc::api

namespace doc {
const QeILayout kLayoutApi = {
    api::getViewport,       api::setViewport,       api::getLayerCount,     api::getLayer,
    api::getLayers,         api::addLayer,          api::getPenCount,       api::getPen,
    api::getPens,           api::addPen,            api::getTransform,      api::getFontCount,
    api::getFont,           api::getFonts,          api::addFont,           api::addStroke,
    api::addGuide,          api::addObject,         api::addLayoutItem,     api::applyStyle,
    api::resolveStyle,      api::removeStyle,       api::getPage,           api::addStroke2,
    api::addGuide2,         api::applyStyle2,       api::resolveStyle2,     api::listStyles,
    api::setFontSpaceWidth, api::hasFontSpaceWidth, api::getFontSpaceWidth, api::insertLayer,
    api::replaceInAttributes, api::addStrokeToGroup, api::addGuideToGroup,  api::addObjectToGroup,
    api::addLayoutItemToGroup,
};
}  // namespace doc
