#include "velinor/ink/glyph.h"

#include "../detail.h"
#include "velinor/engine/binding.h"

namespace velinor::ink {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIGlyphApi> glyphApi{QE_IGlyph};
InterfaceSlot<QeIPrimitiveApi> primitiveApi{QE_IPrimitive};

_qeReference* const kDefaultCharset = nullptr;

int32_t byte_count(const std::string& text) { return static_cast<int32_t>(text.size()); }

Expected<InkDecorationType> as_decoration(const Expected<int32_t>& value) {
  if (!value.valid) return Expected<InkDecorationType>::fromErrorCode(value.engineError);
  return success<InkDecorationType>(static_cast<InkDecorationType>(value.value));
}

}  // namespace

std::string to_string(InkDecorationType type) {
  switch (type) {
    case InkDecorationType::NONE: return "InkDecorationType::NONE";
    case InkDecorationType::ARROW_HEAD: return "InkDecorationType::ARROW_HEAD";
  }
  return detail::kUnnamedValue;
}

// ---- Glyph reads

Expected<std::string> IGlyph::getLabel_() const {
  return call_text(glyphApi, "getLabel_", &QeIGlyphApi::getLabel, reference(), kDefaultCharset);
}
Expected<Parallelogram> IGlyph::getParallelogram_() const {
  return call_out<Parallelogram>(glyphApi, "getParallelogram_", &QeIGlyphApi::getParallelogram, reference());
}
Expected<bool> IGlyph::hasLines_() const {
  return call<Truth>(glyphApi, "hasLines_", &QeIGlyphApi::hasLines, reference());
}
Expected<GlyphLines> IGlyph::getLines_() const {
  return call_out<GlyphLines>(glyphApi, "getLines_", &QeIGlyphApi::getLines, reference());
}
Expected<int> IGlyph::getAlternateCount_() const {
  return call<Count<int>>(glyphApi, "getAlternateCount_", &QeIGlyphApi::getAlternateCount, reference());
}
Expected<IGlyph_getAlternateAt_result_t> IGlyph::getAlternateAt_(int index) const {
  using Result = IGlyph_getAlternateAt_result_t;
  const QeIGlyphApi* table = glyphApi.table(Context::raw_engine());
  if (table && !table->getAlternateAt) return Expected<Result>::fromErrorCode(detail::missing_entry("getAlternateAt_"));
  float probability = 0;
  Expected<std::string> label =
      call_text_with(glyphApi, "getAlternateAt_", [&](const QeIGlyphApi& api, _qeReference* engine, _qeString* out) {
        return api.getAlternateAt(engine, reference(), index, &probability, kDefaultCharset, out);
      });
  if (!label.valid) return Expected<Result>::fromErrorCode(label.engineError);
  return success<Result>(Result{probability, std::move(label.value)});
}
Expected<bool> IGlyphPriv::hasSlices_() const {
  return call<Truth>(glyphApi, "hasSlices_", &QeIGlyphApi::hasSlices, reference());
}
Expected<GlyphSlices> IGlyphPriv::getSlices_() const {
  return call_out<GlyphSlices>(glyphApi, "getSlices_", &QeIGlyphApi::getSlices, reference());
}

// ---- Glyph creation

Glyph::Glyph(const InputCharacter& character, const Extent* extent, const std::string& unit)
    : IGlyph(adopt_reference, create_object("Glyph", QE_Glyph,
                                            QeGlyphExtentParameters{character.reference(), *extent, 0, unit.data(),
                                                                    byte_count(unit)})) {}
Glyph::Glyph(const InputCharacter& character, const Parallelogram* box, const std::string& unit)
    : IGlyph(adopt_reference,
             create_object("Glyph", QE_Glyph,
                           QeGlyphParameters{character.reference(), *box, 0, unit.data(), byte_count(unit)})) {}
Glyph::Glyph(const InputCharacter& character, const Parallelogram* box, const GlyphLines* lines,
             const std::string& unit)
    : IGlyph(adopt_reference, create_object("Glyph", QE_Glyph,
                                            QeGlyphLinesParameters{character.reference(), *box, *lines, 0,
                                                                   unit.data(), byte_count(unit)})) {}

Glyph InkFactories::createGlyph(const InputCharacter& character, const Parallelogram* box, const GlyphSlices* slices,
                                const std::string& unit) {
  ContextAccessor::engine();
  return Glyph(adopt_reference,
               create_object("createGlyph", QE_Glyph,
                             QeGlyphSlicesParameters{character.reference(), *box, *slices, 0, unit.data(),
                                                     byte_count(unit)}));
}
Glyph InkFactories::createGlyph(const InputCharacter& character, const Parallelogram* box, const GlyphLines* lines,
                                const GlyphSlices* slices, const std::string& unit) {
  ContextAccessor::engine();
  return Glyph(adopt_reference,
               create_object("createGlyph", QE_Glyph,
                             QeGlyphLinesSlicesParameters{character.reference(), *box, *lines, *slices, 0,
                                                          unit.data(), byte_count(unit)}));
}

// ---- Primitives

Expected<void> IPrimitive::getData_(void* buffer, unsigned int size) const {
  return call<Action>(primitiveApi, "getData_", &QeIPrimitiveApi::getData, reference(), buffer, size);
}
Expected<InkDecorationType> IPrimitive::getFirstDecoration_() const {
  return as_decoration(
      call<Count<int32_t>>(primitiveApi, "getFirstDecoration_", &QeIPrimitiveApi::getFirstDecoration, reference()));
}
Expected<float> IPrimitive::getFirstTangentAngle_() const {
  return call_out<float>(primitiveApi, "getFirstTangentAngle_", &QeIPrimitiveApi::getFirstTangentAngle, reference());
}
Expected<InkDecorationType> IPrimitive::getLastDecoration_() const {
  return as_decoration(
      call<Count<int32_t>>(primitiveApi, "getLastDecoration_", &QeIPrimitiveApi::getLastDecoration, reference()));
}
Expected<float> IPrimitive::getLastTangentAngle_() const {
  return call_out<float>(primitiveApi, "getLastTangentAngle_", &QeIPrimitiveApi::getLastTangentAngle, reference());
}

ArcPrimitive::ArcPrimitive(const CenterEllipticArc* arc, InkDecorationType first, InkDecorationType last,
                           const std::string& unit)
    : IPrimitive(adopt_reference,
                 create_object("ArcPrimitive", QE_ArcPrimitive,
                               QeArcPrimitiveParameters{*arc, static_cast<uint32_t>(first),
                                                        static_cast<uint32_t>(last), 0, unit.data(),
                                                        byte_count(unit)})) {}
ArcPrimitive::ArcPrimitive(const EndpointEllipticArc* arc, InkDecorationType first, InkDecorationType last,
                           const std::string& unit)
    : IPrimitive(adopt_reference,
                 create_object("ArcPrimitive", QE_ArcPrimitive,
                               QeArcPrimitiveEndpointParameters{*arc, static_cast<uint32_t>(first),
                                                                static_cast<uint32_t>(last), 0, unit.data(),
                                                                byte_count(unit)})) {}
LinePrimitive::LinePrimitive(const LineSegment* line, InkDecorationType first, InkDecorationType last,
                             const std::string& unit)
    : IPrimitive(adopt_reference,
                 create_object("LinePrimitive", QE_LinePrimitive,
                               QeLinePrimitiveParameters{line->x1, line->y1, line->x2, line->y2,
                                                         static_cast<uint32_t>(first), static_cast<uint32_t>(last), 0,
                                                         unit.data(), byte_count(unit)})) {}
PointPrimitive::PointPrimitive(const Point* point, const std::string& unit)
    : IPrimitive(adopt_reference,
                 create_object("PointPrimitive", QE_PointPrimitive,
                               QePointPrimitiveParameters{point->x, point->y, 0, unit.data(), byte_count(unit)})) {}

}  // namespace velinor::ink
