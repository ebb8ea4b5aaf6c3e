#include "velinor/document/decorations.h"

#include "../detail.h"
#include "binding.h"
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

template class DecorationOperations<LayoutItem>;
template class DecorationOperations<engine::ManagedObject>;

}  // namespace velinor::document
