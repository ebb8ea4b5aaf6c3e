// The toolkit's 2D affine transform (six floats, row by row) and a small dense matrix for its QR
// decomposition. Composition, inversion, rotation and the identity are the engine geometry service's;
// translation, scaling, shear and mapping are computed here.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "atk/core/angle.h"
#include "atk/core/geometry.h"
#include "atk/core/path.h"
#include "velinor/ink/geometry.h"

namespace atk::core {

// Maps (x, y) to (m00·x + m01·y + m02, m10·x + m11·y + m12). a·b applies b first.
class Transform {
 public:
  // The identity, from the engine; throws its EngineError (no context, for one).
  Transform();
  Transform(const velinor::ink::Transform& engineTransform);
  // Scale, then translation.
  Transform(float sx, float sy, float tx, float ty);
  Transform(float m00, float m11, float m02, float m12, float m01, float m10);

  Transform& translate(float tx, float ty);
  Transform& translate(const Point& by) { return translate(by.x, by.y); }
  // Scales the linear part on the right and the translation column with it.
  Transform& scale(float sx, float sy);
  Transform& rotate(float angle);
  Transform& rotate(float angle, float cx, float cy);
  Transform& rotate(float angle, const Point& centre) { return rotate(angle, centre.x, centre.y); }
  Transform& rotate(const PeriodicAngle<2>& angle) { return rotate(static_cast<float>(angle.value())); }
  Transform& shear(float a, float b);
  Transform& shearX(float angle, float y0);
  Transform& shearY(float angle, float x0);
  Transform& multiply(const Transform& other);
  Transform multiplied(const Transform& other) const;
  Transform& invert();
  Transform inverted() const;
  bool invertible() const;
  Transform& setIdentity();

  bool isIdentity() const;
  bool isTranslation() const;
  bool almostEqual(const Transform& other) const;
  Point map(float x, float y) const { return {m00 * x + m01 * y + m02, m10 * x + m11 * y + m12}; }
  Point map(const Point& p) const { return map(p.x, p.y); }
  float angle() const;
  // q a rotation, r upper triangular with r.m00 ≥ 0, q·r the linear part.
  void decomposeQR(Transform& q, Transform& r) const;

  velinor::ink::Transform* engine() { return reinterpret_cast<velinor::ink::Transform*>(this); }
  const velinor::ink::Transform* engine() const { return reinterpret_cast<const velinor::ink::Transform*>(this); }

  float m00, m01, m02, m10, m11, m12;
};

static_assert(sizeof(Transform) == sizeof(velinor::ink::Transform) &&
              offsetof(Transform, m12) == offsetof(velinor::ink::Transform, f));

Transform operator*(const Transform& a, const Transform& b);
Transform operator*(const Transform& t, float factor);
Transform operator+(const Transform& a, const Transform& b);
Transform operator-(const Transform& a, const Transform& b);
Transform operator-(const Transform& t);
std::ostream& operator<<(std::ostream& stream, const Transform& transform);

Point mapped(const Point& point, const Transform& transform);
PointerInfo mapped(const PointerInfo& sample, const Transform& transform);
Line mapped(const Line& line, const Transform& transform);
// The bounding extent of the four mapped corners.
Extent mapped(const Extent& extent, const Transform& transform);
// The bounding box of the mapped corners; undefined stays undefined.
Rectangle mapped(const Rectangle& rectangle, const Transform& transform);

}  // namespace atk::core

// A dense matrix of doubles, row-major. Dimensions are never compared: callers pass matching sizes.
class Matrix {
 public:
  Matrix(int rows, int columns);
  Matrix(int rows, int columns, const double* values);
  explicit Matrix(const atk::core::Transform& transform);
  Matrix(const Matrix& other);
  Matrix& operator=(const Matrix& other);
  ~Matrix();

  void set(const double* values);
  void eye();
  void zero();
  Matrix transpose() const;
  Matrix operator*(const Matrix& other) const;
  Matrix operator*(double factor) const;
  Matrix operator+(const Matrix& other) const;
  Matrix operator-(const Matrix& other) const;
  // Divides every element by the last one.
  void uniformize();
  void assignToTransform(atk::core::Transform& transform);
  void householderDecomposition(Matrix& q, Matrix& r) const;

  double at(int row, int column) const { return values_[row * columns_ + column]; }
  double& at(int row, int column) { return values_[row * columns_ + column]; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  double* values_;
  int rows_;
  int columns_;
};
