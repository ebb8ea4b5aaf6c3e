// Glyphs and line, arc and point primitives: typeset items of ink that also read as strokes.
#pragma once

#include <cstdint>
#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/input.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::ink {

enum class InkDecorationType : int32_t { NONE = 0, ARROW_HEAD = 1 };
std::string to_string(InkDecorationType type);

struct IGlyph_getAlternateAt_result_t {
  float probability = 0;
  std::string label;
};

// Glyph reads (interface 3133, entries 0-5) of any object that answers them.
class IGlyph : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IGlyph() noexcept = default;
  explicit IGlyph(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<std::string> getLabel_() const;
  engine::Expected<Parallelogram> getParallelogram_() const;
  engine::Expected<bool> hasLines_() const;
  engine::Expected<GlyphLines> getLines_() const;
  engine::Expected<int> getAlternateCount_() const;
  engine::Expected<IGlyph_getAlternateAt_result_t> getAlternateAt_(int index) const;
};

// Entries 6-7 of interface 3133.
class IGlyphPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IGlyphPriv() noexcept = default;
  explicit IGlyphPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<bool> hasSlices_() const;
  engine::Expected<GlyphSlices> getSlices_() const;
  bool hasSlices() const { return hasSlices_().get(); }
  GlyphSlices getSlices() const { return getSlices_().get(); }
};

// A typeset character in a box. The constructors throw "<CODE>: Glyph: <text>".
class Glyph : public IGlyph {
 public:
  using IGlyph::IGlyph;
  Glyph(const engine::InputCharacter& character, const Extent* extent, const std::string& unit);
  Glyph(const engine::InputCharacter& character, const Parallelogram* box, const std::string& unit);
  Glyph(const engine::InputCharacter& character, const Parallelogram* box, const GlyphLines* lines,
        const std::string& unit);

  std::string getLabel() const { return getLabel_().get(); }
  Parallelogram getParallelogram() const { return getParallelogram_().get(); }
  bool hasLines() const { return hasLines_().get(); }
  GlyphLines getLines() const { return getLines_().get(); }
};

// The glyph forms with slices. Throw std::runtime_error without a context, "<CODE>: createGlyph: <text>"
// when the engine refuses.
struct InkFactories {
  static Glyph createGlyph(const engine::InputCharacter& character, const Parallelogram* box,
                           const GlyphSlices* slices, const std::string& unit);
  static Glyph createGlyph(const engine::InputCharacter& character, const Parallelogram* box,
                           const GlyphLines* lines, const GlyphSlices* slices, const std::string& unit);
};

// Primitive reads (interface 3134). getData_ writes the form its size selects: arc 28 (centre) or 36
// (end points), line 16, point 8.
class IPrimitive : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IPrimitive() noexcept = default;
  explicit IPrimitive(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> getData_(void* buffer, unsigned int size) const;
  engine::Expected<InkDecorationType> getFirstDecoration_() const;
  engine::Expected<float> getFirstTangentAngle_() const;
  engine::Expected<InkDecorationType> getLastDecoration_() const;
  engine::Expected<float> getLastTangentAngle_() const;
};

class ArcPrimitive : public IPrimitive {
 public:
  using IPrimitive::IPrimitive;
  ArcPrimitive(const CenterEllipticArc* arc, InkDecorationType first, InkDecorationType last, const std::string& unit);
  ArcPrimitive(const EndpointEllipticArc* arc, InkDecorationType first, InkDecorationType last,
               const std::string& unit);
};

class LinePrimitive : public IPrimitive {
 public:
  using IPrimitive::IPrimitive;
  LinePrimitive(const LineSegment* line, InkDecorationType first, InkDecorationType last, const std::string& unit);
};

class PointPrimitive : public IPrimitive {
 public:
  using IPrimitive::IPrimitive;
  PointPrimitive(const Point* point, const std::string& unit);
};

}  // namespace velinor::ink
