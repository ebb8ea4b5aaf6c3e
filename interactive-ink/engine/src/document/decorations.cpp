#include "velinor/document/decorations.h"

#include "../detail.h"
#include "binding.h"
#include "velinor/document/page.h"
#include "velinor/engine/context_accessor.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Neighbour;
using Api = QeILayoutItemDecoration;
using FactoryApi = QeILayoutItemFactory;

namespace {
detail::InterfaceSlot<Api>& decorationApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_ILayoutItemDecoration};
  return slot;
}
detail::InterfaceSlot<FactoryApi>& factoryApi() noexcept {
  static detail::InterfaceSlot<FactoryApi> slot{QE_ILayoutItemFactory};
  return slot;
}
}  // namespace

template <typename Base>
Expected<DecorationType> DecorationOperations<Base>::getType_() const noexcept {
  return safe_call<Count<DecorationType>>(decorationApi(), "getType_", &Api::getType, this->reference());
}
template <typename Base>
Expected<int> DecorationOperations<Base>::getPointCount_() const noexcept {
  return safe_call<Count<int>>(decorationApi(), "getPointCount_", &Api::getPointCount, this->reference());
}
template <typename Base>
Expected<const ink::Point*> DecorationOperations<Base>::getPointArray_() const noexcept {
  return safe_call<engine::Pointer<const ink::Point*>>(decorationApi(), "getPointArray_", &Api::getPointArray,
                                                       this->reference());
}
template <typename Base>
Expected<PageSelection> DecorationOperations<Base>::getDecoratedSelection_() const noexcept {
  return safe_call<Created<PageSelection>>(decorationApi(), "getDecoratedSelection_", &Api::getDecoratedSelection,
                                           this->reference());
}
template <typename Base>
DecorationType DecorationOperations<Base>::getType() const { return getType_().get(); }
template <typename Base>
int DecorationOperations<Base>::getPointCount() const { return getPointCount_().get(); }
template <typename Base>
PageSelection DecorationOperations<Base>::getDecoratedSelection() const { return getDecoratedSelection_().get(); }

Expected<LayoutItemObject> ILayoutItemFactory::createObject_(const std::string& url, const ink::Rectangle* rectangle,
                                                             const std::string& mimeType) {
  const _qeString urlText = engine::detail::engine_text(url);
  const _qeString mimeText{mimeType.c_str(), static_cast<int32_t>(mimeType.size())};
  return engine::call_static<Created<LayoutItemObject>>(factoryApi(), "createObject_", &FactoryApi::createObject,
                                                        kCharset, &urlText, rectangle, &mimeText);
}
Expected<LayoutItemDecoration> ILayoutItemFactory::createDecoration_(DecorationType type, const ink::InkStyle* style,
                                                                     const ink::Point* points, int count,
                                                                     const ink::Extent* extent) {
  return engine::call_static<Created<LayoutItemDecoration>>(
      factoryApi(), "createDecoration_", &FactoryApi::createDecoration, static_cast<int32_t>(type), style, points,
      count, reinterpret_cast<const QeExtent*>(extent));
}
Expected<LayoutItemDecoration> ILayoutItemFactory::createFillArea_(const ink::InkStyle*, const ink::Point*, int,
                                                                   const ink::Extent*, std::string&, std::string&) {
  (void)engine::ContextAccessor::engine();  // "Context not configured" first, as the other two
  return Expected<LayoutItemDecoration>::fromErrorCode(
      engine::EngineError(QE_INVALID_OPERATION, "createFillArea_: the factory has no fill-area entry"));
}

namespace {
detail::InterfaceSlot<QeIFillAreaDecorationHelper>& fillApi() noexcept {
  static detail::InterfaceSlot<QeIFillAreaDecorationHelper> slot{QE_IFillAreaDecorationHelper};
  return slot;
}
using FillApi = QeIFillAreaDecorationHelper;
}  // namespace

FillAreaDecorationHelper::FillAreaDecorationHelper(const Page& page)
    : FillAreaOperations(engine::adopt_reference,
                         engine::create_object("FillAreaDecorationHelper", QE_FillAreaDecorationHelper,
                                               QeFillAreaHelperParameters{page.reference()})) {}

template <typename Base>
Expected<void> FillAreaOperations<Base>::setStyle_(const std::string& classes) const noexcept {
  const _qeString text = engine::detail::engine_text(classes);
  return safe_call<engine::Action>(fillApi(), "setStyle_", &FillApi::setStyle, this->reference(), kCharset, &text);
}
template <typename Base>
Expected<void> FillAreaOperations<Base>::addSegment_(const engine::ManagedObject& segment,
                                                     bool reversed) const noexcept {
  return safe_call<engine::Action>(fillApi(), "addSegment_", &FillApi::addSegment, this->reference(),
                                   segment.reference(), reversed ? 1 : 0);
}
template <typename Base>
Expected<void> FillAreaOperations<Base>::createFillArea_() const noexcept {
  return safe_call<engine::Action>(fillApi(), "createFillArea_", &FillApi::createFillArea, this->reference());
}
template <typename Base>
Expected<void> FillAreaOperations<Base>::clear_() const noexcept {
  return safe_call<engine::Action>(fillApi(), "clear_", &FillApi::clear, this->reference());
}
template <typename Base>
Expected<void> FillAreaOperations<Base>::removeFillAreas_(const engine::ManagedObject& selection,
                                                          bool mode) const noexcept {
  return safe_call<engine::Action>(fillApi(), "removeFillAreas_", &FillApi::removeFillAreas, this->reference(),
                                   selection.reference(), mode ? 1 : 0);
}
template <typename Base>
Expected<bool> FillAreaOperations<Base>::hasFillAreas_(const engine::ManagedObject& selection,
                                                       bool mode) const noexcept {
  return safe_call<engine::Truth>(fillApi(), "hasFillAreas_", &FillApi::hasFillAreas, this->reference(),
                                  selection.reference(), mode ? 1 : 0);
}
template <typename Base>
Expected<void> FillAreaOperations<Base>::setStyle2_(const std::string& classes,
                                                    const std::string& overrideStyle) const noexcept {
  const _qeString texts[2] = {engine::detail::engine_text(classes), engine::detail::engine_text(overrideStyle)};
  return safe_call<engine::Action>(fillApi(), "setStyle2_", &FillApi::setStyle2, this->reference(), kCharset,
                                   &texts[0], &texts[1]);
}
template <typename Base>
void FillAreaOperations<Base>::removeFillAreas(const engine::ManagedObject& selection, bool mode) const {
  removeFillAreas_(selection, mode).get();
}
template <typename Base>
bool FillAreaOperations<Base>::hasFillAreas(const engine::ManagedObject& selection, bool mode) const {
  return hasFillAreas_(selection, mode).get();
}

template class FillAreaOperations<engine::ManagedObject>;
template class DecorationOperations<ItemStyleOperations<LayoutItem>>;
template class DecorationOperations<engine::ManagedObject>;

}  // namespace velinor::document
