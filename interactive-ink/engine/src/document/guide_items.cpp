#include "velinor/document/guide_items.h"

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Expected;
using Api = QeILayoutItemGuide;

namespace {
auto& guideItemApi() noexcept { return detail::interface_slot<Api, QE_ILayoutItemGuide>(); }

_qeReference* create_guide(const std::string& id, const GuideData* data, const GuidePositioning* positioning,
                           const Layout& layout, const std::string& classes, const std::string* overrideStyle) {
  // The block copies the data whole: without it there is nothing to copy.
  if (!data) throw engine::EngineError(QE_INVALID_USER_BUFFER, "LayoutItemGuide: data is null");
  QeGuideItemParameters block{};
  block.guideId = engine::detail::engine_text(id);
  block.data = *data;
  if (positioning) block.positioning = *positioning;
  block.layout = layout.reference();
  block.classes = engine::detail::engine_text(classes);
  block.overrideStyle = overrideStyle ? engine::detail::engine_text(*overrideStyle) : _qeString{nullptr, 0};
  return engine::create_object("LayoutItemGuide", QE_LayoutItemGuide, block);
}
}  // namespace

LayoutItemGuide::LayoutItemGuide(const std::string& contentGuideId, const GuideData* data,
                                 const GuidePositioning* positioning, const Layout& layout, const std::string& classes,
                                 const std::string& overrideStyle)
    : GuideItemOperations(engine::adopt_reference,
                          create_guide(contentGuideId, data, positioning, layout, classes, &overrideStyle)) {}
LayoutItemGuide::LayoutItemGuide(const std::string& contentGuideId, const GuideData* data,
                                 const GuidePositioning* positioning, const Layout& layout, const std::string& classes)
    : GuideItemOperations(engine::adopt_reference,
                          create_guide(contentGuideId, data, positioning, layout, classes, nullptr)) {}

template <typename Base>
Expected<std::string> GuideItemOperations<Base>::getContentGuideId_() const noexcept {
  return detail::safe_text(guideItemApi(), "getContentGuideId_", &Api::getContentGuideId, this->reference(),
                           detail::kCharset);
}
template <typename Base>
Expected<GuideData> GuideItemOperations<Base>::getData_() const noexcept {
  return detail::read_record<GuideData>(guideItemApi(), "getData_", &Api::getData, this->reference());
}
template <typename Base>
Expected<void> GuideItemOperations<Base>::setLineRange_(int first, int count) const noexcept {
  return safe_call<Action>(guideItemApi(), "setLineRange_", &Api::setLineRange, this->reference(),
                           static_cast<int32_t>(first), static_cast<int32_t>(count));
}

template class GuideItemOperations<engine::ManagedObject>;
template class GuideItemOperations<ItemStyleOperations<LayoutItem>>;

}  // namespace velinor::document
