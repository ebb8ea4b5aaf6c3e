#include "velinor/document/content.h"

#include "../detail.h"
#include "binding.h"
#include "velinor/document/page.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Truth;
using engine::detail::engine_text;
using ContentApi = QeIContentPriv;
using FieldApi = QeIContentFieldPriv;
using Configuration = IContentField_getConfiguration_result_t;

namespace {
// The public and private halves keep their own slots.
detail::InterfaceSlot<ContentApi>& contentApi() noexcept {
  static detail::InterfaceSlot<ContentApi> slot{QE_IContentPriv};
  return slot;
}
detail::InterfaceSlot<ContentApi>& contentPrivApi() noexcept {
  static detail::InterfaceSlot<ContentApi> slot{QE_IContentPriv};
  return slot;
}
detail::InterfaceSlot<FieldApi>& fieldApi() noexcept {
  static detail::InterfaceSlot<FieldApi> slot{QE_IContentFieldPriv};
  return slot;
}
detail::InterfaceSlot<QeIActiveArea>& areaApi() noexcept {
  static detail::InterfaceSlot<QeIActiveArea> slot{QE_IActiveArea};
  return slot;
}
detail::InterfaceSlot<FieldApi>& fieldPrivApi() noexcept {
  static detail::InterfaceSlot<FieldApi> slot{QE_IContentFieldPriv};
  return slot;
}

Expected<Configuration> as_configuration(Expected<std::array<std::string, 3>>&& texts) noexcept {
  if (!texts.valid) return Expected<Configuration>::fromErrorCode(texts.engineError);
  return engine::success<Configuration>(
      Configuration{std::move(texts.value[0]), std::move(texts.value[1]), std::move(texts.value[2])});
}
}  // namespace

// ---- Content

Expected<ContentField> Content::addNewField_(ContentFieldType type, const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<ContentField>>(contentApi(), "addNewField_", &ContentApi::addNewField, reference(),
                                          static_cast<int32_t>(type), kCharset, &text);
}
Expected<ContentField> Content::getField_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<ContentField>>(contentApi(), "getField_", &ContentApi::getField, reference(), kCharset,
                                          &text);
}
Expected<void> Content::removeField_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(contentApi(), "removeField_", &ContentApi::removeField, reference(), kCharset, &text);
}
Expected<int> Content::getFieldCount_(ContentFieldType type) const noexcept {
  return safe_call<Count<int>>(contentApi(), "getFieldCount_", &ContentApi::getFieldCount, reference(),
                               static_cast<int32_t>(type));
}
Expected<ContentField> Content::getFieldAt_(ContentFieldType type, int index) const noexcept {
  return safe_call<Created<ContentField>>(contentApi(), "getFieldAt_", &ContentApi::getFieldAt, reference(),
                                          static_cast<int32_t>(type), index);
}
Expected<void> Content::addGuide_(const std::string& id, const GuideData* data) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(contentApi(), "addGuide_", &ContentApi::addGuide, reference(), kCharset, &text, data);
}
Expected<GuideIterator> Content::getGuide_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<GuideIterator>>(contentApi(), "getGuide_", &ContentApi::getGuide, reference(), kCharset,
                                           &text);
}
Expected<GuideIterator> Content::getGuides_() const noexcept {
  return safe_call<Created<GuideIterator>>(contentApi(), "getGuides_", &ContentApi::getGuides, reference());
}
ContentField Content::addNewField(ContentFieldType type, const std::string& id) const {
  return addNewField_(type, id).get();
}
ContentField Content::getField(const std::string& id) const { return getField_(id).get(); }
void Content::removeField(const std::string& id) const { removeField_(id).get(); }
int Content::getFieldCount(ContentFieldType type) const { return getFieldCount_(type).get(); }
ContentField Content::getFieldAt(ContentFieldType type, int index) const { return getFieldAt_(type, index).get(); }
void Content::addGuide(const std::string& id, const GuideData* data) const { addGuide_(id, data).get(); }
GuideIterator Content::getGuide(const std::string& id) const { return getGuide_(id).get(); }
GuideIterator Content::getGuides() const { return getGuides_().get(); }

// ---- IContentPriv

Expected<void> IContentPriv::transformGuide_(const std::string& id, const ink::Transform* transform) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(contentPrivApi(), "transformGuide_", &ContentApi::transformGuide, reference(), kCharset,
                           &text, transform);
}
Expected<void> IContentPriv::renameField_(const std::string& srcId, const std::string& dstId) const noexcept {
  const _qeString from = engine_text(srcId);
  const _qeString to = engine_text(dstId);
  return safe_call<Action>(contentPrivApi(), "renameField_", &ContentApi::renameField, reference(), kCharset, &from,
                           &to);
}
Expected<ActiveArea> IContentPriv::addActiveArea_(const ink::Extent* extent, const std::string& id) const noexcept {
  static_assert(sizeof(ink::Extent) == sizeof(QeExtent), "an extent is four floats");
  const _qeString text = engine_text(id);
  return safe_call<Created<ActiveArea>>(contentPrivApi(), "addActiveArea_", &ContentApi::addActiveArea, reference(),
                                        reinterpret_cast<const QeExtent*>(extent), kCharset, &text);
}
Expected<ActiveArea> IContentPriv::getActiveArea_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<ActiveArea>>(contentPrivApi(), "getActiveArea_", &ContentApi::getActiveArea, reference(),
                                        kCharset, &text);
}
Expected<void> IContentPriv::removeActiveArea_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(contentPrivApi(), "removeActiveArea_", &ContentApi::removeActiveArea, reference(),
                           kCharset, &text);
}
Expected<int> IContentPriv::getActiveAreaCount_() const noexcept {
  return safe_call<Count<int>>(contentPrivApi(), "getActiveAreaCount_", &ContentApi::getActiveAreaCount,
                               reference());
}
Expected<ActiveArea> IContentPriv::getActiveAreaAt_(int index) const noexcept {
  return safe_call<Created<ActiveArea>>(contentPrivApi(), "getActiveAreaAt_", &ContentApi::getActiveAreaAt,
                                        reference(), index);
}
Expected<void> IContentPriv::addGuideEx_(const std::string& id, const GuideData* data,
                                         const GuidePositioning* positioning) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(contentPrivApi(), "addGuideEx_", &ContentApi::addGuideEx, reference(), kCharset, &text,
                           data, positioning);
}
Expected<Page> IContentPriv::getPage_() const noexcept {
  return safe_call<Created<Page>>(contentPrivApi(), "getPage_", &ContentApi::getPage, reference());
}
Expected<void> IContentPriv::setGestureConfiguration_(const std::string& id, const std::string& bundle,
                                                      const std::string& name,
                                                      const std::string& script) const noexcept {
  const _qeString texts[4] = {engine_text(id), engine_text(bundle), engine_text(name), engine_text(script)};
  return safe_call<Action>(contentPrivApi(), "setGestureConfiguration_", &ContentApi::setGestureConfiguration,
                           reference(), kCharset, &texts[0], &texts[1], &texts[2], &texts[3]);
}
Expected<IContent_getGestureConfiguration_result_t> IContentPriv::getGestureConfiguration_(
    const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return as_configuration(detail::call_texts<3>(
      contentPrivApi(), "getGestureConfiguration_", [&](const ContentApi& table, _qeReference* engine, _qeString* out) {
        return table.getGestureConfiguration ? table.getGestureConfiguration(engine, reference(), kCharset, &text,
                                                                             &out[0], &out[1], &out[2])
                                             : 0;
      }));
}

// ---- ContentField

Expected<ContentFieldType> ContentField::getType_() const noexcept {
  return safe_call<Count<ContentFieldType>>(fieldApi(), "getType_", &FieldApi::getType, reference());
}
Expected<std::string> ContentField::getId_() const noexcept {
  return detail::safe_text(fieldApi(), "getId_", &FieldApi::getId, reference(), kCharset);
}
Expected<void> ContentField::clear_() const noexcept {
  return safe_call<Action>(fieldApi(), "clear_", &FieldApi::clear, reference());
}
Expected<void> ContentField::addItems_(const engine::ManagedObject& items) const noexcept {
  return safe_call<Action>(fieldApi(), "addItems_", &FieldApi::addItems, reference(), items.reference());
}
Expected<void> ContentField::removeItems_(const engine::ManagedObject& items) const noexcept {
  return safe_call<Action>(fieldApi(), "removeItems_", &FieldApi::removeItems, reference(), items.reference());
}
Expected<_qeReference*> ContentField::result_() const noexcept {
  return safe_call<engine::Held<_qeReference*>>(fieldApi(), "getResult_", &FieldApi::getResult, reference());
}
Expected<void> ContentField::addGuide_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(fieldApi(), "addGuide_", &FieldApi::addGuide, reference(), kCharset, &text);
}
Expected<GuideIterator> ContentField::getGuide_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<GuideIterator>>(fieldApi(), "getGuide_", &FieldApi::getGuide, reference(), kCharset,
                                           &text);
}
Expected<GuideIterator> ContentField::getGuides_() const noexcept {
  return safe_call<Created<GuideIterator>>(fieldApi(), "getGuides_", &FieldApi::getGuides, reference());
}
Expected<void> ContentField::setConfiguration_(const std::string& bundle, const std::string& name,
                                               const std::string& script) const noexcept {
  const _qeString texts[3] = {engine_text(bundle), engine_text(name), engine_text(script)};
  return safe_call<Action>(fieldApi(), "setConfiguration_", &FieldApi::setConfiguration, reference(), kCharset,
                           &texts[0], &texts[1], &texts[2]);
}
Expected<Configuration> ContentField::getConfiguration_() const noexcept {
  return as_configuration(detail::call_texts<3>(
      fieldApi(), "getConfiguration_", [&](const FieldApi& table, _qeReference* engine, _qeString* out) {
        return table.getConfiguration ? table.getConfiguration(engine, reference(), kCharset, &out[0], &out[1], &out[2])
                                      : 0;
      }));
}
ContentFieldType ContentField::getType() const { return getType_().get(); }
std::string ContentField::getId() const { return getId_().get(); }
void ContentField::clear() const { clear_().get(); }
void ContentField::addItems(const engine::ManagedObject& items) const { addItems_(items).get(); }
void ContentField::removeItems(const engine::ManagedObject& items) const { removeItems_(items).get(); }
void ContentField::addGuide(const std::string& id) const { addGuide_(id).get(); }
GuideIterator ContentField::getGuide(const std::string& id) const { return getGuide_(id).get(); }
GuideIterator ContentField::getGuides() const { return getGuides_().get(); }
void ContentField::setConfiguration(const std::string& bundle, const std::string& name,
                                    const std::string& script) const {
  setConfiguration_(bundle, name, script).get();
}
Configuration ContentField::getConfiguration() const { return getConfiguration_().get(); }

// ---- IContentFieldPriv

Expected<void> IContentFieldPriv::selectInput_(const engine::ManagedObject& selection, int modifier) const noexcept {
  return safe_call<Action>(fieldPrivApi(), "selectInput_", &FieldApi::selectInput, reference(), selection.reference(),
                           modifier);
}
Expected<void> IContentFieldPriv::setLineSpacing_(float spacing) const noexcept {
  return safe_call<Action>(fieldPrivApi(), "setLineSpacing_", &FieldApi::setLineSpacing, reference(), spacing);
}
Expected<bool> IContentFieldPriv::hasLineSpacing_() const noexcept {
  return safe_call<Truth>(fieldPrivApi(), "hasLineSpacing_", &FieldApi::hasLineSpacing, reference());
}
Expected<float> IContentFieldPriv::getLineSpacing_() const noexcept {
  return safe_call<engine::Real>(fieldPrivApi(), "getLineSpacing_", &FieldApi::getLineSpacing, reference());
}
Expected<void> IContentFieldPriv::removeLineSpacing_() const noexcept {
  return safe_call<Action>(fieldPrivApi(), "removeLineSpacing_", &FieldApi::removeLineSpacing, reference());
}
Expected<void> IContentFieldPriv::clearResult_() const noexcept {
  return safe_call<Action>(fieldPrivApi(), "clearResult_", &FieldApi::clearResult, reference());
}
void IContentFieldPriv::setLineSpacing(float spacing) const { setLineSpacing_(spacing).get(); }
bool IContentFieldPriv::hasLineSpacing() const { return hasLineSpacing_().get(); }
float IContentFieldPriv::getLineSpacing() const { return getLineSpacing_().get(); }

// ---- ActiveArea

template <typename Base>
Expected<std::string> ActiveAreaOperations<Base>::getId_() const noexcept {
  return detail::safe_text(areaApi(), "getId_", &QeIActiveArea::getId, this->reference(), kCharset);
}
template <typename Base>
Expected<int> ActiveAreaOperations<Base>::getIndex_() const noexcept {
  return safe_call<Count<int>>(areaApi(), "getIndex_", &QeIActiveArea::getIndex, this->reference());
}
template <typename Base>
Expected<void> ActiveAreaOperations<Base>::setIndex_(int index) const noexcept {
  return safe_call<Action>(areaApi(), "setIndex_", &QeIActiveArea::setIndex, this->reference(), index);
}
template <typename Base>
Expected<void> ActiveAreaOperations<Base>::setExtent_(const ink::Extent* extent) const noexcept {
  return safe_call<Action>(areaApi(), "setExtent_", &QeIActiveArea::setExtent, this->reference(),
                           reinterpret_cast<const QeExtent*>(extent));
}
template <typename Base>
Expected<ink::Extent> ActiveAreaOperations<Base>::getExtent_() const noexcept {
  const auto read = detail::read_record<QeExtent>(areaApi(), "getExtent_", &QeIActiveArea::getExtent, this->reference());
  if (!read.valid) return Expected<ink::Extent>::fromErrorCode(read.engineError);
  const QeExtent& e = read.value;
  return engine::success<ink::Extent>(ink::Extent{e.xmin, e.ymin, e.xmax, e.ymax});
}
template <typename Base>
Expected<int> ActiveAreaOperations<Base>::getFieldCount_(ContentFieldType type) const noexcept {
  return safe_call<Count<int>>(areaApi(), "getFieldCount_", &QeIActiveArea::getFieldCount, this->reference(),
                               static_cast<int32_t>(type));
}
template <typename Base>
Expected<ContentField> ActiveAreaOperations<Base>::getFieldAt_(ContentFieldType type, int index) const noexcept {
  return safe_call<Created<ContentField>>(areaApi(), "getFieldAt_", &QeIActiveArea::getFieldAt, this->reference(),
                                          static_cast<int32_t>(type), index);
}
template <typename Base>
Expected<void> ActiveAreaOperations<Base>::selectFieldsInput_(const engine::ManagedObject& selection,
                                                              int modifier) const noexcept {
  return safe_call<Action>(areaApi(), "selectFieldsInput_", &QeIActiveArea::selectFieldsInput, this->reference(),
                           selection.reference(), modifier);
}
ink::Extent ActiveArea::getExtent() const { return getExtent_().get(); }
int ActiveArea::getFieldCount(ContentFieldType type) const { return getFieldCount_(type).get(); }
ContentField ActiveArea::getFieldAt(ContentFieldType type, int index) const { return getFieldAt_(type, index).get(); }
void ActiveArea::selectFieldsInput(const engine::ManagedObject& selection, int modifier) const {
  selectFieldsInput_(selection, modifier).get();
}

template class ActiveAreaOperations<engine::ManagedObject>;
template class ActiveAreaOperations<CustomAttributeOperations<engine::ManagedObject>>;

}  // namespace velinor::document
