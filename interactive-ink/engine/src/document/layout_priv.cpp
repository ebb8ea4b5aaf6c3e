#include "velinor/document/layout_priv.h"

#include <cstring>

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Created;
using engine::Expected;
using engine::Real;
using engine::Truth;
using engine::detail::engine_text;
using Api = QeILayout;

namespace {
// The private half keeps its own slot.
auto& layoutPrivApi() noexcept { return detail::interface_slot<Api, QE_ILayout, detail::Half::Private>(); }

// The rectangle travels as four floats; null stays null.
struct Floats {
  explicit Floats(const ink::Rectangle* rectangle) : given(rectangle != nullptr) {
    static_assert(sizeof(ink::Rectangle) == sizeof v, "a rectangle is four floats");
    if (rectangle) std::memcpy(v, rectangle, sizeof v);
  }
  const float* get() const { return given ? v : nullptr; }
  float v[4] = {};
  bool given;
};

// The record listStyles_ passes as the engine's user pointer: two words on the caller's stack.
struct ListStylesRecord {
  void* userData;
  LayoutListStylesCallback function;
};
}  // namespace

void LayoutListStylesCallbackStub(_qeReference*, _qeReference* layout, _qeReference*, const _qeString* style,
                                  void* record) noexcept {
  const auto* kept = static_cast<const ListStylesRecord*>(record);
  if (!kept || !kept->function) return;
  try {
    const std::string text = style && style->bytes ? std::string(style->bytes, static_cast<size_t>(style->byteCount))
                                                    : std::string();
    const Layout held = layout ? engine::acquire<Layout>(layout) : Layout();
    kept->function(held, text, kept->userData);
  } catch (...) {
    // The listing goes on with the next style.
  }
}

Expected<PageSelection> ILayoutPriv::addStroke_(const std::string& layerId, const ink::InkStroke& stroke,
                                                const std::string& classes) const noexcept {
  const _qeString layer = engine_text(layerId), pen = engine_text(classes);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addStroke_", &Api::addStroke, reference(), kCharset,
                                           &layer, stroke.reference(), &pen);
}
Expected<PageSelection> ILayoutPriv::addGuide_(const std::string& layerId, const std::string& guideId,
                                               const std::string& classes) const noexcept {
  const _qeString layer = engine_text(layerId), guide = engine_text(guideId), style = engine_text(classes);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addGuide_", &Api::addGuide, reference(), kCharset,
                                           &layer, &guide, &style);
}
Expected<PageSelection> ILayoutPriv::addObject_(const std::string& layerId, const std::string& url,
                                                const ink::Rectangle* rectangle,
                                                const std::string& mimeType) const noexcept {
  const _qeString layer = engine_text(layerId), text = engine_text(url), mime = engine_text(mimeType);
  const Floats box(rectangle);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addObject_", &Api::addObject, reference(), kCharset,
                                           &layer, &text, box.get(), &mime);
}
Expected<PageSelection> ILayoutPriv::addLayoutItem_(const std::string& layerId, const LayoutItem& item) const noexcept {
  const _qeString layer = engine_text(layerId);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addLayoutItem_", &Api::addLayoutItem, reference(),
                                           kCharset, &layer, item.reference());
}
Expected<void> ILayoutPriv::applyStyle_(const PageSelection& selection, const std::string& classes) const noexcept {
  const _qeString style = engine_text(classes);
  return safe_call<Action>(layoutPrivApi(), "applyStyle_", &Api::applyStyle, reference(), selection.reference(),
                           kCharset, &style);
}
Expected<void> ILayoutPriv::resolveStyle_(int typeId, const std::string& classes, ink::InkStyle* style) const noexcept {
  const _qeString text = engine_text(classes);
  return safe_call<Action>(layoutPrivApi(), "resolveStyle_", &Api::resolveStyle, reference(),
                           static_cast<int32_t>(typeId), kCharset, &text, static_cast<void*>(style));
}
Expected<void> ILayoutPriv::removeStyle_(const PageSelection& selection, const std::string& classes) const noexcept {
  const _qeString style = engine_text(classes);
  return safe_call<Action>(layoutPrivApi(), "removeStyle_", &Api::removeStyle, reference(), selection.reference(),
                           kCharset, &style);
}
Expected<Page> ILayoutPriv::getPage_() const noexcept {
  return safe_call<Created<Page>>(layoutPrivApi(), "getPage_", &Api::getPage, reference());
}
Expected<PageSelection> ILayoutPriv::addStroke2_(const std::string& layerId, const ink::InkStroke& stroke,
                                                 const std::string& classes, const std::string& style) const noexcept {
  const _qeString layer = engine_text(layerId), pen = engine_text(classes), text = engine_text(style);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addStroke2_", &Api::addStroke2, reference(), kCharset,
                                           &layer, stroke.reference(), &pen, &text);
}
Expected<PageSelection> ILayoutPriv::addGuide2_(const std::string& layerId, const std::string& guideId,
                                                const std::string& classes, const std::string& style) const noexcept {
  const _qeString layer = engine_text(layerId), guide = engine_text(guideId), text = engine_text(classes),
                  override = engine_text(style);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addGuide2_", &Api::addGuide2, reference(), kCharset,
                                           &layer, &guide, &text, &override);
}
Expected<void> ILayoutPriv::applyStyle2_(const PageSelection& selection, const std::string& classes,
                                         const std::string& style) const noexcept {
  const _qeString text = engine_text(classes), override = engine_text(style);
  return safe_call<Action>(layoutPrivApi(), "applyStyle2_", &Api::applyStyle2, reference(), selection.reference(),
                           kCharset, &text, &override);
}
Expected<void> ILayoutPriv::resolveStyle2_(int typeId, const std::string& classes, const std::string& style,
                                           ink::InkStyle* inkStyle) const noexcept {
  const _qeString text = engine_text(classes), override = engine_text(style);
  return safe_call<Action>(layoutPrivApi(), "resolveStyle2_", &Api::resolveStyle2, reference(),
                           static_cast<int32_t>(typeId), kCharset, &text, &override, static_cast<void*>(inkStyle));
}
Expected<void> ILayoutPriv::listStyles_(const PageSelection& selection, int typeId, const std::string& properties,
                                        LayoutListStylesCallback callback, void* userData) const noexcept {
  ListStylesRecord record{userData, callback};
  const _qeString text = engine_text(properties);
  return safe_call<Action>(layoutPrivApi(), "listStyles_", &Api::listStyles, reference(), selection.reference(),
                           static_cast<int32_t>(typeId), kCharset, &text,
                           callback ? &LayoutListStylesCallbackStub : nullptr, static_cast<void*>(&record));
}
Expected<void> ILayoutPriv::setFontSpaceWidth_(const std::string& fontFamily, float fontSize,
                                               float spaceWidth) const noexcept {
  const _qeString font = engine_text(fontFamily);
  return safe_call<Action>(layoutPrivApi(), "setFontSpaceWidth_", &Api::setFontSpaceWidth, reference(), kCharset,
                           &font, fontSize, spaceWidth);
}
Expected<bool> ILayoutPriv::hasFontSpaceWidth_(const std::string& fontFamily, float fontSize) const noexcept {
  const _qeString font = engine_text(fontFamily);
  return safe_call<Truth>(layoutPrivApi(), "hasFontSpaceWidth_", &Api::hasFontSpaceWidth, reference(), kCharset,
                          &font, fontSize);
}
Expected<float> ILayoutPriv::getFontSpaceWidth_(const std::string& fontFamily, float fontSize) const noexcept {
  const _qeString font = engine_text(fontFamily);
  return safe_call<Real>(layoutPrivApi(), "getFontSpaceWidth_", &Api::getFontSpaceWidth, reference(), kCharset,
                         &font, fontSize);
}
Expected<void> ILayoutPriv::insertLayer_(const std::string& layerId, int position) const noexcept {
  const _qeString layer = engine_text(layerId);
  return safe_call<Action>(layoutPrivApi(), "insertLayer_", &Api::insertLayer, reference(), kCharset, &layer,
                           static_cast<int32_t>(position));
}
Expected<void> ILayoutPriv::replaceInAttributes_(const std::string& attribute, const std::string& value,
                                                 const std::string& replacement) const noexcept {
  const _qeString name = engine_text(attribute), from = engine_text(value), to = engine_text(replacement);
  return safe_call<Action>(layoutPrivApi(), "replaceInAttributes_", &Api::replaceInAttributes, reference(), kCharset,
                           &name, &from, &to);
}
Expected<PageSelection> ILayoutPriv::addStrokeToGroup_(const LayoutGroup& group, const ink::InkStroke& stroke,
                                                       const std::string& classes,
                                                       const std::string& style) const noexcept {
  const _qeString text = engine_text(classes), override = engine_text(style);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addStrokeToGroup_", &Api::addStrokeToGroup, reference(),
                                           group.reference(), stroke.reference(), kCharset, &text, &override);
}
Expected<PageSelection> ILayoutPriv::addGuideToGroup_(const LayoutGroup& group, const std::string& guideId,
                                                      const std::string& classes,
                                                      const std::string& style) const noexcept {
  const _qeString guide = engine_text(guideId), text = engine_text(classes), override = engine_text(style);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addGuideToGroup_", &Api::addGuideToGroup, reference(),
                                           group.reference(), kCharset, &guide, &text, &override);
}
Expected<PageSelection> ILayoutPriv::addObjectToGroup_(const LayoutGroup& group, const std::string& url,
                                                       const ink::Rectangle* rectangle,
                                                       const std::string& mimeType) const noexcept {
  const _qeString text = engine_text(url), mime = engine_text(mimeType);
  const Floats box(rectangle);
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addObjectToGroup_", &Api::addObjectToGroup, reference(),
                                           group.reference(), kCharset, &text, box.get(), &mime);
}
Expected<PageSelection> ILayoutPriv::addLayoutItemToGroup_(const LayoutGroup& group,
                                                           const LayoutItem& item) const noexcept {
  return safe_call<Created<PageSelection>>(layoutPrivApi(), "addLayoutItemToGroup_", &Api::addLayoutItemToGroup,
                                           reference(), group.reference(), item.reference());
}

Page ILayoutPriv::getPage() const { return getPage_().get(); }
void ILayoutPriv::insertLayer(const std::string& layerId, int position) const { insertLayer_(layerId, position).get(); }

}  // namespace velinor::document
