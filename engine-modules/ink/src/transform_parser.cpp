// Transform lists as text ("translate(10, 5) rotate(30)"), read with the core's keyword and number readers.
#include <cmath>

#include "geometry.h"
#include "qe/text.h"

namespace ink {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Reader {
  Context* context;
  const QeTextServices* text;
  const char* at;
  const char* end;

  // One of the literals (null-terminated list), white space skipped first unless skip is 0.
  bool keyword(const char* const* literals, int32_t* index, int32_t skip = 1) {
    int32_t found = -1;
    const char* next = text->matchKeyword(context, at, end, skip, &found, literals, nullptr);
    if (!next) return false;
    at = next;
    if (index) *index = found;
    return true;
  }
  bool literal(const char* expected) {
    const char* const literals[] = {expected, nullptr};
    return keyword(literals, nullptr);
  }
  bool number(double* value) {
    const char* next = text->parseNumber(context, at, end, 1, value);
    if (!next) return false;
    at = next;
    return true;
  }
  // Degrees unless "rad" follows at once.
  bool angle(double* value) {
    if (!number(value)) return false;
    static const char* const units[] = {"rad", "deg", nullptr};
    int32_t unit = -1;
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    if (!keyword(units, &unit, 0)) unit = 1;
    services(context)->memory->exchangeError(context, saved);
    if (unit != 0) *value = *value * kPi / 180;
    return true;
  }
  // ")" (true, closed) or "," (true, more to read); false when neither follows.
  bool closeOrMore(bool* more) {
    static const char* const literals[] = {")", ",", nullptr};
    int32_t index = -1;
    if (!keyword(literals, &index)) return false;
    *more = index == 1;
    return true;
  }
  bool atEnd() {
    at = text->skipWhiteSpace(context, at, end);
    return at >= end;
  }
};

enum Keyword { kNone, kMatrix, kTranslateX, kTranslateY, kTranslate, kScaleX, kScaleY, kScale, kRotate, kSkewX, kSkewY };

}  // namespace

int32_t parseTransformList(Context* context, TransformMatrix* m, const char* text, const char* end) {
  if (!text) return 0;
  Reader r{context, services(context)->text, text, end ? end : text + std::strlen(text)};
  if (!r.text) return 0;
  static const char* const keywords[] = {"none",   "matrix", "translateX", "translateY", "translate", "scaleX",
                                         "scaleY", "scale",  "rotate",     "skewX",      "skewY",     nullptr};
  const TransformGeometry* g = transforms(context);
  while (!r.atEnd()) {
    int32_t which = -1;
    if (!r.keyword(keywords, &which)) return 0;
    if (which == kNone) continue;
    if (!r.literal("(")) return 0;
    double v[6] = {};
    bool more = false;
    switch (which) {
      case kMatrix:
        for (int i = 0; i < 6; ++i)
          if ((i > 0 && !r.literal(",")) || !r.number(&v[i])) return 0;
        if (!r.literal(")")) return 0;
        g->multiplyCoefficients(context, m, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      case kTranslateX:
      case kTranslateY:
      case kScaleX:
      case kScaleY:
        if (!r.number(&v[0]) || !r.literal(")")) return 0;
        if (which == kTranslateX) g->translate(context, m, v[0], 0);
        if (which == kTranslateY) g->translate(context, m, 0, v[0]);
        if (which == kScaleX) g->scale(context, m, v[0], 1);
        if (which == kScaleY) g->scale(context, m, 1, v[0]);
        break;
      case kTranslate:
      case kScale:
        if (!r.number(&v[0]) || !r.closeOrMore(&more)) return 0;
        v[1] = which == kScale ? v[0] : 0;
        if (more && (!r.number(&v[1]) || !r.literal(")"))) return 0;
        if (which == kTranslate) g->translate(context, m, v[0], v[1]);
        else g->scale(context, m, v[0], v[1]);
        break;
      default:  // rotate, skewX, skewY: an angle, then maybe a centre
        if (!r.angle(&v[0]) || !r.closeOrMore(&more)) return 0;
        if (more && (!r.number(&v[1]) || !r.literal(",") || !r.number(&v[2]) || !r.literal(")"))) return 0;
        if (which == kRotate) g->rotate(context, m, v[0], v[1], v[2]);
        if (which == kSkewX) g->skewX(context, m, v[0], v[1], v[2]);
        if (which == kSkewY) g->skewY(context, m, v[0], v[1], v[2]);
        break;
    }
  }
  return 1;
}

}  // namespace ink
