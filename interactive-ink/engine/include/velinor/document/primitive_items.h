// Stroke, line, arc and point items: strokes and geometric primitives of the ink placed in a page layout,
// with their style, their ink element and the sample reads that lines and points share with strokes.
#pragma once

#include <string>

#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/engine/expected.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/glyph.h"
#include "velinor/ink/stroke.h"

namespace velinor::document {

// The item's samples as the module gives them (the ink's stroke interface 3124 on the item).
template <typename Base>
class StrokeSampleOperations : public Base {
 public:
  using Base::Base;
  StrokeSampleOperations() noexcept = default;

  engine::Expected<ink::InkStrokeFormat> getFormat_() const noexcept;
  // -1 without a pending engine error is a valid "no time stamp".
  engine::Expected<long long> getTimestamp_() const noexcept;
  engine::Expected<bool> isFirstPointIncluded_() const noexcept;
  engine::Expected<bool> isLastPointIncluded_() const noexcept;
  engine::Expected<bool> isFirstPointPenDown_() const noexcept;
  engine::Expected<bool> isLastPointPenUp_() const noexcept;
  engine::Expected<int> getSampleCount_() const noexcept;
  engine::Expected<bool> isPointArrayCompatible_() const noexcept;
  // The arrays belong to the engine: callers copy what they keep.
  engine::Expected<const ink::Point*> getPointArray_() const noexcept;
  engine::Expected<void> getPoints_(int first, int count, ink::Point* points) const noexcept;
  engine::Expected<bool> isFloatArrayCompatible_(int channel) const noexcept;
  engine::Expected<const float*> getFloatArray_(int channel) const noexcept;
  engine::Expected<void> getValuesAsFloat_(int channel, int first, int count, float* values,
                                           unsigned int stride) const noexcept;
  engine::Expected<bool> isInt32ArrayCompatible_(int channel) const noexcept;
  engine::Expected<const int*> getInt32Array_(int channel) const noexcept;
  engine::Expected<void> getValuesAsInt32_(int channel, int first, int count, int* values,
                                           unsigned int stride) const noexcept;
  engine::Expected<bool> isInt64ArrayCompatible_(int channel) const noexcept;
  engine::Expected<const long long*> getInt64Array_(int channel) const noexcept;
  engine::Expected<void> getValuesAsInt64_(int channel, int first, int count, long long* values,
                                           unsigned int stride) const noexcept;
};

// Interface 3248.
template <typename Base>
class LineOperations : public Base {
 public:
  using Base::Base;
  LineOperations() noexcept = default;

  engine::Expected<ink::LineSegment> getLineSegment_() const noexcept;
  engine::Expected<ink::InkDecorationType> getFirstDecoration_() const noexcept;
  engine::Expected<ink::InkDecorationType> getLastDecoration_() const noexcept;
};

// Interface 3247.
template <typename Base>
class ArcOperations : public Base {
 public:
  using Base::Base;
  ArcOperations() noexcept = default;

  // largeArc is 1 when the absolute sweep exceeds pi; sweep is 0 for a negative sweep.
  engine::Expected<ink::EndpointEllipticArc> getEndPointParametrization_() const noexcept;
  engine::Expected<ink::CenterEllipticArc> getCenterParametrization_() const noexcept;
  engine::Expected<ink::InkDecorationType> getFirstDecoration_() const noexcept;
  engine::Expected<ink::InkDecorationType> getLastDecoration_() const noexcept;
};

// Interface 3249.
template <typename Base>
class PointOperations : public Base {
 public:
  using Base::Base;
  PointOperations() noexcept = default;

  engine::Expected<ink::Point> getPoint_() const noexcept;
};

// The constructors place the primitive in the layout with the style classes (names separated by blanks)
// and the item's own style; they throw "<CODE>: LayoutItemLine: <text>" (and so on) when refused.
// What stroke, line and point items share: samples, style, the ink element.
using InkItemBase = InkElementOperations<ItemStyleOperations<StrokeSampleOperations<LayoutItem>>>;

// A stroke of the ink placed in a layout.
class LayoutItemStroke : public InkItemBase {
 public:
  using InkItemBase::InkItemBase;
  LayoutItemStroke() noexcept = default;
  LayoutItemStroke(const ink::InkStroke& stroke, const Layout& layout, const std::string& classes,
                   const std::string& overrideStyle);
  LayoutItemStroke(const ink::InkStroke& stroke, const Layout& layout, const std::string& classes);
};

class LayoutItemLine : public LineOperations<InkItemBase> {
 public:
  using LineOperations::LineOperations;
  LayoutItemLine() noexcept = default;
  LayoutItemLine(const ink::LinePrimitive& line, const Layout& layout, const std::string& classes,
                 const std::string& overrideStyle);
  LayoutItemLine(const ink::LinePrimitive& line, const Layout& layout, const std::string& classes);

  ink::LineSegment getLineSegment() const;
};

// Arcs have no sample reads of their own.
class LayoutItemArc : public ArcOperations<InkElementOperations<ItemStyleOperations<LayoutItem>>> {
 public:
  using ArcOperations::ArcOperations;
  LayoutItemArc() noexcept = default;
  LayoutItemArc(const ink::ArcPrimitive& arc, const Layout& layout, const std::string& classes,
                const std::string& overrideStyle);
  LayoutItemArc(const ink::ArcPrimitive& arc, const Layout& layout, const std::string& classes);

  ink::CenterEllipticArc getCenterParametrization() const;
};

class LayoutItemPoint : public PointOperations<InkItemBase> {
 public:
  using PointOperations::PointOperations;
  LayoutItemPoint() noexcept = default;
  LayoutItemPoint(const ink::PointPrimitive& point, const Layout& layout, const std::string& classes,
                  const std::string& overrideStyle);
  LayoutItemPoint(const ink::PointPrimitive& point, const Layout& layout, const std::string& classes);
};

// The same reads on any object answering the interface.
#define VELINOR_DOCUMENT_INTERFACE_WRAPPER(Name, Operations)                                      \
  class Name : public Operations<engine::ManagedObject> {                                         \
   public:                                                                                         \
    using Operations::Operations;                                                                  \
    Name() noexcept = default;                                                                     \
    explicit Name(const engine::ManagedObject& object)                                             \
        : Operations<engine::ManagedObject>(engine::adopt_reference,                               \
                                            engine::acquire_reference(object.reference())) {}      \
  };
VELINOR_DOCUMENT_INTERFACE_WRAPPER(ILayoutItemLine, LineOperations)
VELINOR_DOCUMENT_INTERFACE_WRAPPER(ILayoutItemArc, ArcOperations)
VELINOR_DOCUMENT_INTERFACE_WRAPPER(ILayoutItemPoint, PointOperations)
#undef VELINOR_DOCUMENT_INTERFACE_WRAPPER

extern template class StrokeSampleOperations<LayoutItem>;
extern template class ItemStyleOperations<StrokeSampleOperations<LayoutItem>>;
extern template class InkElementOperations<ItemStyleOperations<LayoutItem>>;
extern template class InkElementOperations<ItemStyleOperations<StrokeSampleOperations<LayoutItem>>>;
extern template class LineOperations<engine::ManagedObject>;
extern template class LineOperations<InkItemBase>;
extern template class ArcOperations<engine::ManagedObject>;
extern template class ArcOperations<InkElementOperations<ItemStyleOperations<LayoutItem>>>;
extern template class PointOperations<engine::ManagedObject>;
extern template class PointOperations<InkItemBase>;

}  // namespace velinor::document
