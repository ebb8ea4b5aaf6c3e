// The editing calls of a page layout (interface 3225, entries 15-36) on whatever object answers it: adding
// strokes, guides, objects and items to a layer or a group, styles, font space widths, layers, attributes.
#pragma once

#include <string>

#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/document/page.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/stroke.h"

namespace velinor::document {

// Called once per style that listStyles_ reports, inside the call, with the layout that reports it.
using LayoutListStylesCallback = void (*)(const Layout& layout, const std::string& style, void* userData);

// What the engine calls per style: hands it to the caller's function with the two-word record (user data,
// then the function) as its user pointer. Nothing escapes it.
void LayoutListStylesCallbackStub(_qeReference* engine, _qeReference* layout, _qeReference* charset,
                                  const _qeString* style, void* record) noexcept;

class ILayoutPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ILayoutPriv() noexcept = default;
  explicit ILayoutPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  // The add calls answer a selection of what they added. `classes` and `style` may be empty (none).
  engine::Expected<PageSelection> addStroke_(const std::string& layerId, const ink::InkStroke& stroke,
                                             const std::string& classes) const noexcept;
  engine::Expected<PageSelection> addGuide_(const std::string& layerId, const std::string& guideId,
                                            const std::string& classes) const noexcept;
  engine::Expected<PageSelection> addObject_(const std::string& layerId, const std::string& url,
                                             const ink::Rectangle* rectangle,
                                             const std::string& mimeType) const noexcept;
  engine::Expected<PageSelection> addLayoutItem_(const std::string& layerId, const LayoutItem& item) const noexcept;
  engine::Expected<void> applyStyle_(const PageSelection& selection, const std::string& classes) const noexcept;
  // The style is written through the pointer.
  engine::Expected<void> resolveStyle_(int typeId, const std::string& classes, ink::InkStyle* style) const noexcept;
  engine::Expected<void> removeStyle_(const PageSelection& selection, const std::string& classes) const noexcept;
  engine::Expected<Page> getPage_() const noexcept;
  engine::Expected<PageSelection> addStroke2_(const std::string& layerId, const ink::InkStroke& stroke,
                                              const std::string& classes, const std::string& style) const noexcept;
  engine::Expected<PageSelection> addGuide2_(const std::string& layerId, const std::string& guideId,
                                             const std::string& classes, const std::string& style) const noexcept;
  engine::Expected<void> applyStyle2_(const PageSelection& selection, const std::string& classes,
                                      const std::string& style) const noexcept;
  engine::Expected<void> resolveStyle2_(int typeId, const std::string& classes, const std::string& style,
                                        ink::InkStyle* inkStyle) const noexcept;
  // `properties`: comma-separated property names each reported style is reduced to. A null function is
  // passed on as a null stub (the engine refuses it).
  engine::Expected<void> listStyles_(const PageSelection& selection, int typeId, const std::string& properties,
                                     LayoutListStylesCallback callback, void* userData) const noexcept;
  engine::Expected<void> setFontSpaceWidth_(const std::string& fontFamily, float fontSize,
                                            float spaceWidth) const noexcept;
  engine::Expected<bool> hasFontSpaceWidth_(const std::string& fontFamily, float fontSize) const noexcept;
  // Millimetres; -1.0 fails.
  engine::Expected<float> getFontSpaceWidth_(const std::string& fontFamily, float fontSize) const noexcept;
  // A position equal to the layer count appends.
  engine::Expected<void> insertLayer_(const std::string& layerId, int position) const noexcept;
  engine::Expected<void> replaceInAttributes_(const std::string& attribute, const std::string& value,
                                              const std::string& replacement) const noexcept;
  engine::Expected<PageSelection> addStrokeToGroup_(const LayoutGroup& group, const ink::InkStroke& stroke,
                                                    const std::string& classes,
                                                    const std::string& style) const noexcept;
  engine::Expected<PageSelection> addGuideToGroup_(const LayoutGroup& group, const std::string& guideId,
                                                   const std::string& classes,
                                                   const std::string& style) const noexcept;
  engine::Expected<PageSelection> addObjectToGroup_(const LayoutGroup& group, const std::string& url,
                                                    const ink::Rectangle* rectangle,
                                                    const std::string& mimeType) const noexcept;
  engine::Expected<PageSelection> addLayoutItemToGroup_(const LayoutGroup& group,
                                                        const LayoutItem& item) const noexcept;

  Page getPage() const;
  void insertLayer(const std::string& layerId, int position) const;
};

}  // namespace velinor::document
