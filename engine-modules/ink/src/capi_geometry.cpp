// C API of the geometry (QE_IGeometry, 3130): operations on a caller's transform record.
#include <cmath>

#include "api.h"
#include "geometry.h"
#include "qe/text.h"

namespace ink {
namespace {

TransformMatrix widen(const QeInkTransform& t) { return {t.a, t.b, t.c, t.d, t.e, t.f}; }
QeInkTransform narrow(const TransformMatrix& m) {
  return {static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
          static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}

void fail(Context* context, int32_t code, const char* message = nullptr) {
  services(context)->memory->reportError(context, code, message ? "%s" : nullptr, message);
}

// The record in working form, checked: not null (INVALID_USER_BUFFER) and valid (INVALID_ARGUMENT).
bool working(Context* context, const QeInkTransform* record, TransformMatrix& m, const char* nullMessage = nullptr,
             const char* invalidMessage = nullptr) {
  if (!record) {
    fail(context, QE_INVALID_USER_BUFFER, nullMessage);
    return false;
  }
  m = widen(*record);
  if (!transforms(context)->isValid(context, &m)) {
    fail(context, QE_INVALID_ARGUMENT, invalidMessage);
    return false;
  }
  return true;
}

// Runs an operation on the checked record and writes the result back.
template <typename Operation>
int32_t modify(_qeReference* engine, QeInkTransform* record, Operation operation) {
  Context* context = entryContext(engine);
  TransformMatrix m;
  if (!context || !working(context, record, m)) return 0;
  if (!operation(context, m)) return 0;
  *record = narrow(m);
  return 1;
}

int32_t setIdentity(_qeReference* engine, QeInkTransform* record) {
  Context* context = entryContext(engine);
  if (!context) return 0;
  if (!record) {
    fail(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *record = {1, 0, 0, 0, 1, 0};
  return 1;
}

int32_t translate(_qeReference* engine, QeInkTransform* record, float tx, float ty) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    transforms(c)->translate(c, &m, tx, ty);
    return true;
  });
}
int32_t scale(_qeReference* engine, QeInkTransform* record, float sx, float sy) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    transforms(c)->scale(c, &m, sx, sy);
    return true;
  });
}
int32_t rotate(_qeReference* engine, QeInkTransform* record, float angle, float x0, float y0) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    transforms(c)->rotateCosSin(c, &m, std::cos(double{angle}), std::sin(double{angle}), x0, y0);
    return true;
  });
}
int32_t shearX(_qeReference* engine, QeInkTransform* record, float angle, float y0) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    transforms(c)->skewXTangent(c, &m, std::tan(double{angle}), 0, y0);
    return true;
  });
}
int32_t shearY(_qeReference* engine, QeInkTransform* record, float angle, float x0) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    transforms(c)->skewYTangent(c, &m, std::tan(double{angle}), x0, 0);
    return true;
  });
}
int32_t multiply(_qeReference* engine, QeInkTransform* record, const QeInkTransform* other) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    TransformMatrix n;
    if (!working(c, other, n)) return false;
    transforms(c)->multiply(c, &m, &n);
    return true;
  });
}
int32_t invert(_qeReference* engine, QeInkTransform* record) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) { return transforms(c)->invert(c, &m) != 0; });
}

int32_t combine(_qeReference* engine, QeInkTransform* record, _qeReference* charset, const _qeString* text) {
  return modify(engine, record, [&](Context* c, TransformMatrix& m) {
    char* imported = importText(c, charset, text);
    if (!imported) return false;
    // The parse works on a copy: a list that does not parse leaves the record as it was.
    TransformMatrix combined = m;
    const size_t length = std::strlen(imported);
    const bool parsed = length == 0 || parseTransformList(c, &combined, imported, imported + length);
    release(c, imported);
    if (!parsed) {
      fail(c, QE_INVALID_ARGUMENT);
      return false;
    }
    m = combined;
    return true;
  });
}

int32_t transformCenterEllipticArc(_qeReference* engine, const QeInkTransform* record, const QeCenterEllipticArc* input,
                                   QeCenterEllipticArc* output) {
  Context* context = entryContext(engine);
  TransformMatrix m;
  if (!context || !working(context, record, m, "transform must not be NULL",
                           "transform contains invalid values or is not invertible"))
    return 0;
  if (!input) {
    fail(context, QE_INVALID_USER_BUFFER, "input must not be NULL");
    return 0;
  }
  const float values[] = {input->cx, input->cy, input->rx, input->ry, input->phi, input->startAngle, input->sweepAngle};
  for (float v : values)
    if (!std::isfinite(v)) {
      fail(context, QE_INVALID_ARGUMENT, "input contains invalid values");
      return 0;
    }
  if (!output) {
    fail(context, QE_INVALID_USER_BUFFER, "output must not be NULL");
    return 0;
  }
  CenterEllipticArc in, out;
  std::memcpy(&in, input, sizeof in);
  transforms(context)->transformCenterEllipticArc(context, &m, &in, &out);
  std::memcpy(output, &out, sizeof out);
  return 1;
}

int32_t decompose(_qeReference* engine, const QeInkTransform* record, QeTransformDecomposition* out) {
  Context* context = entryContext(engine);
  TransformMatrix m;
  if (!context || !working(context, record, m, "transform must not be NULL",
                           "transform contains invalid values or is not invertible"))
    return 0;
  if (!out) {
    fail(context, QE_INVALID_USER_BUFFER, "decomposition must not be NULL");
    return 0;
  }
  TransformDecompositionData d = {0, 0, 0, 1, 1, 0, 0};
  uint32_t flags = 0;
  if (!transforms(context)->decompose(context, &m, &d, &flags, 0)) return 0;
  *out = {flags, d.tx, d.ty, d.rotate, d.sx, d.sy, d.skewX, d.skewY};
  return 1;
}

int32_t isInvertible(_qeReference* engine, const QeInkTransform* record) {
  Context* context = entryContext(engine);
  if (!context) return -1;
  if (!record) {
    fail(context, QE_INVALID_USER_BUFFER);
    return -1;
  }
  const TransformMatrix m = widen(*record);
  return transforms(context)->isValid(context, &m) && transforms(context)->isInverseValid(context, &m);
}

}  // namespace

const QeIGeometryApi kGeometryApi = {
    setIdentity, translate, scale,   rotate, shearX, shearY, multiply, invert, combine, transformCenterEllipticArc,
    decompose,   isInvertible,
};

}  // namespace ink
