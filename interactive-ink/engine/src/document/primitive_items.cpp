#include "velinor/document/primitive_items.h"

#include <utility>

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Expected;

namespace {
detail::InterfaceSlot<QeILayoutItemLine>& lineApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemLine> slot{QE_ILayoutItemLine};
  return slot;
}
detail::InterfaceSlot<QeILayoutItemArc>& arcApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemArc> slot{QE_ILayoutItemArc};
  return slot;
}
detail::InterfaceSlot<QeILayoutItemPoint>& pointApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemPoint> slot{QE_ILayoutItemPoint};
  return slot;
}

using Decoration = Count<ink::InkDecorationType>;

// The stroke item's public form, which the line, arc and point kinds share.
_qeReference* create_item(const char* className, int32_t type, const engine::ManagedObject& primitive,
                          const Layout& layout, const std::string& classes, const std::string* overrideStyle) {
  return detail::create_ink_item<QeStrokeItemParameters>(className, type, primitive.reference(), layout.reference(),
                                                         classes, overrideStyle);
}
}  // namespace

#define VELINOR_STROKE_READ(Result, name, parameters, arguments)                                   \
  template <typename Base>                                                                        \
  Expected<Result> StrokeSampleOperations<Base>::name parameters const noexcept {                 \
    return detail::through<ink::ZOreStroke>(this->reference(), [&](const ink::ZOreStroke& s) { return s.name arguments; }); \
  }
VELINOR_STROKE_READ(ink::InkStrokeFormat, getFormat_, (), ())
VELINOR_STROKE_READ(long long, getTimestamp_, (), ())
VELINOR_STROKE_READ(bool, isFirstPointIncluded_, (), ())
VELINOR_STROKE_READ(bool, isLastPointIncluded_, (), ())
VELINOR_STROKE_READ(bool, isFirstPointPenDown_, (), ())
VELINOR_STROKE_READ(bool, isLastPointPenUp_, (), ())
VELINOR_STROKE_READ(int, getSampleCount_, (), ())
VELINOR_STROKE_READ(bool, isPointArrayCompatible_, (), ())
VELINOR_STROKE_READ(const ink::Point*, getPointArray_, (), ())
VELINOR_STROKE_READ(void, getPoints_, (int first, int count, ink::Point* points), (first, count, points))
VELINOR_STROKE_READ(bool, isFloatArrayCompatible_, (int channel), (channel))
VELINOR_STROKE_READ(const float*, getFloatArray_, (int channel), (channel))
VELINOR_STROKE_READ(void, getValuesAsFloat_, (int channel, int first, int count, float* values, unsigned int stride),
                    (channel, first, count, values, stride))
VELINOR_STROKE_READ(bool, isInt32ArrayCompatible_, (int channel), (channel))
VELINOR_STROKE_READ(const int*, getInt32Array_, (int channel), (channel))
VELINOR_STROKE_READ(void, getValuesAsInt32_, (int channel, int first, int count, int* values, unsigned int stride),
                    (channel, first, count, values, stride))
VELINOR_STROKE_READ(bool, isInt64ArrayCompatible_, (int channel), (channel))
VELINOR_STROKE_READ(const long long*, getInt64Array_, (int channel), (channel))
VELINOR_STROKE_READ(void, getValuesAsInt64_,
                    (int channel, int first, int count, long long* values, unsigned int stride),
                    (channel, first, count, values, stride))
#undef VELINOR_STROKE_READ

template <typename Base>
Expected<ink::LineSegment> LineOperations<Base>::getLineSegment_() const noexcept {
  return detail::read_record<ink::LineSegment>(lineApi(), "getLineSegment_", &QeILayoutItemLine::getLineSegment,
                                       this->reference());
}
template <typename Base>
Expected<ink::InkDecorationType> LineOperations<Base>::getFirstDecoration_() const noexcept {
  return safe_call<Decoration>(lineApi(), "getFirstDecoration_", &QeILayoutItemLine::getFirstDecoration,
                               this->reference());
}
template <typename Base>
Expected<ink::InkDecorationType> LineOperations<Base>::getLastDecoration_() const noexcept {
  return safe_call<Decoration>(lineApi(), "getLastDecoration_", &QeILayoutItemLine::getLastDecoration,
                               this->reference());
}

template <typename Base>
Expected<ink::EndpointEllipticArc> ArcOperations<Base>::getEndPointParametrization_() const noexcept {
  return detail::read_record<ink::EndpointEllipticArc>(arcApi(), "getEndPointParametrization_",
                                               &QeILayoutItemArc::getEndPointParametrization, this->reference());
}
template <typename Base>
Expected<ink::CenterEllipticArc> ArcOperations<Base>::getCenterParametrization_() const noexcept {
  return detail::read_record<ink::CenterEllipticArc>(arcApi(), "getCenterParametrization_",
                                             &QeILayoutItemArc::getCenterParametrization, this->reference());
}
template <typename Base>
Expected<ink::InkDecorationType> ArcOperations<Base>::getFirstDecoration_() const noexcept {
  return safe_call<Decoration>(arcApi(), "getFirstDecoration_", &QeILayoutItemArc::getFirstDecoration,
                               this->reference());
}
template <typename Base>
Expected<ink::InkDecorationType> ArcOperations<Base>::getLastDecoration_() const noexcept {
  return safe_call<Decoration>(arcApi(), "getLastDecoration_", &QeILayoutItemArc::getLastDecoration,
                               this->reference());
}

template <typename Base>
Expected<ink::Point> PointOperations<Base>::getPoint_() const noexcept {
  return detail::read_record<ink::Point>(pointApi(), "getPoint_", &QeILayoutItemPoint::getPoint, this->reference());
}

LayoutItemStroke::LayoutItemStroke(const ink::InkStroke& stroke, const Layout& layout, const std::string& classes,
                                   const std::string& overrideStyle)
    : InkItemBase(engine::adopt_reference,
                  create_item("LayoutItemStroke", QE_LayoutItemStroke, stroke, layout, classes, &overrideStyle)) {}
LayoutItemStroke::LayoutItemStroke(const ink::InkStroke& stroke, const Layout& layout, const std::string& classes)
    : InkItemBase(engine::adopt_reference,
                  create_item("LayoutItemStroke", QE_LayoutItemStroke, stroke, layout, classes, nullptr)) {}

LayoutItemLine::LayoutItemLine(const ink::LinePrimitive& line, const Layout& layout, const std::string& classes,
                               const std::string& overrideStyle)
    : LineOperations(engine::adopt_reference,
                     create_item("LayoutItemLine", QE_LayoutItemLine, line, layout, classes, &overrideStyle)) {}
LayoutItemLine::LayoutItemLine(const ink::LinePrimitive& line, const Layout& layout, const std::string& classes)
    : LineOperations(engine::adopt_reference,
                     create_item("LayoutItemLine", QE_LayoutItemLine, line, layout, classes, nullptr)) {}
ink::LineSegment LayoutItemLine::getLineSegment() const { return getLineSegment_().get(); }

LayoutItemArc::LayoutItemArc(const ink::ArcPrimitive& arc, const Layout& layout, const std::string& classes,
                             const std::string& overrideStyle)
    : ArcOperations(engine::adopt_reference,
                    create_item("LayoutItemArc", QE_LayoutItemArc, arc, layout, classes, &overrideStyle)) {}
LayoutItemArc::LayoutItemArc(const ink::ArcPrimitive& arc, const Layout& layout, const std::string& classes)
    : ArcOperations(engine::adopt_reference,
                    create_item("LayoutItemArc", QE_LayoutItemArc, arc, layout, classes, nullptr)) {}
ink::CenterEllipticArc LayoutItemArc::getCenterParametrization() const { return getCenterParametrization_().get(); }

LayoutItemPoint::LayoutItemPoint(const ink::PointPrimitive& point, const Layout& layout, const std::string& classes,
                                 const std::string& overrideStyle)
    : PointOperations(engine::adopt_reference,
                      create_item("LayoutItemPoint", QE_LayoutItemPoint, point, layout, classes, &overrideStyle)) {}
LayoutItemPoint::LayoutItemPoint(const ink::PointPrimitive& point, const Layout& layout, const std::string& classes)
    : PointOperations(engine::adopt_reference,
                      create_item("LayoutItemPoint", QE_LayoutItemPoint, point, layout, classes, nullptr)) {}

template class StrokeSampleOperations<LayoutItem>;
template class LineOperations<engine::ManagedObject>;
template class LineOperations<InkItemBase>;
template class ArcOperations<engine::ManagedObject>;
template class ArcOperations<InkElementOperations<ItemStyleOperations<LayoutItem>>>;
template class PointOperations<engine::ManagedObject>;
template class PointOperations<InkItemBase>;

}  // namespace velinor::document
