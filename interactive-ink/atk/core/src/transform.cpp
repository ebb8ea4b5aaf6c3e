#include "atk/core/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace atk::core {

using velinor::ink::IGeometry;
using velinor::ink::IGeometryPriv;

namespace {
bool small(float value) { return std::fabs(value) < geom::EPSILON; }
}  // namespace

Transform::Transform() : m00(1), m01(0), m02(0), m10(0), m11(1), m12(0) { IGeometry::setIdentity_(engine()).get(); }
Transform::Transform(const velinor::ink::Transform& t)
    : m00(t.a), m01(t.b), m02(t.c), m10(t.d), m11(t.e), m12(t.f) {}
Transform::Transform(float sx, float sy, float tx, float ty) : m00(sx), m01(0), m02(tx), m10(0), m11(sy), m12(ty) {}
Transform::Transform(float a, float b, float c, float d, float e, float f)
    : m00(a), m01(e), m02(c), m10(f), m11(b), m12(d) {}

Transform& Transform::translate(float tx, float ty) {
  m02 += m00 * tx + m01 * ty;
  m12 += m10 * tx + m11 * ty;
  return *this;
}
Transform& Transform::scale(float sx, float sy) {
  m00 *= sx;
  m10 *= sx;
  m02 *= sx;
  m01 *= sy;
  m11 *= sy;
  m12 *= sy;
  return *this;
}
Transform& Transform::rotate(float angle) { return rotate(angle, 0, 0); }
Transform& Transform::rotate(float angle, float cx, float cy) {
  IGeometry::rotate_(engine(), angle, cx, cy).get();
  return *this;
}
Transform& Transform::shear(float a, float b) {
  const float o00 = m00, o01 = m01, o10 = m10, o11 = m11;
  m00 = o00 + o01 * b;
  m01 = o01 + o00 * a;
  m10 = o10 + o11 * b;
  m11 = o11 + o10 * a;
  return *this;
}
Transform& Transform::shearX(float angle, float y0) {
  IGeometry::shearX_(engine(), angle, y0).get();
  return *this;
}
Transform& Transform::shearY(float angle, float x0) {
  IGeometry::shearY_(engine(), angle, x0).get();
  return *this;
}
Transform& Transform::multiply(const Transform& other) {
  IGeometry::multiply_(engine(), other.engine()).get();
  return *this;
}
Transform Transform::multiplied(const Transform& other) const { return Transform(*this).multiply(other); }
Transform& Transform::invert() {
  IGeometry::invert_(engine()).get();
  return *this;
}
Transform Transform::inverted() const { return Transform(*this).invert(); }
bool Transform::invertible() const { return IGeometryPriv::isInvertible_(engine()).get(); }
Transform& Transform::setIdentity() {
  IGeometry::setIdentity_(engine()).get();
  return *this;
}

bool Transform::isIdentity() const {
  return small(m00 - 1) && small(m11 - 1) && small(m01) && small(m10) && small(m02) && small(m12);
}
bool Transform::isTranslation() const { return small(m00 - 1) && small(m11 - 1) && small(m01) && small(m10); }
bool Transform::almostEqual(const Transform& o) const {
  return small(m00 - o.m00) && small(m01 - o.m01) && small(m02 - o.m02) && small(m10 - o.m10) &&
         small(m11 - o.m11) && small(m12 - o.m12);
}
float Transform::angle() const { return static_cast<float>(std::atan2(double(m01), double(m00))); }

void Transform::decomposeQR(Transform& q, Transform& r) const {
  const double linear[4] = {m00, m01, m10, m11};
  const Matrix a(2, 2, linear);
  Matrix qm(2, 2), rm(2, 2);
  a.householderDecomposition(qm, rm);
  qm.assignToTransform(q);
  rm.assignToTransform(r);
  if (std::fabs(q.m01 + q.m10) > 0.01f || std::fabs(q.m00 - q.m11) > 0.01f) {
    const Transform d(-1, 1, 0, 0);
    q = q * d;
    r = d.inverted() * r;
  }
  if (r.m00 < 0) {
    const Transform e(-1, -1, 0, 0);
    q = q * e;
    r = e * r;
  }
}

Transform operator*(const Transform& a, const Transform& b) { return a.multiplied(b); }
Transform operator*(const Transform& t, float f) {
  return Transform(t.m00 * f, t.m11 * f, t.m02 * f, t.m12 * f, t.m01 * f, t.m10 * f);
}
Transform operator+(const Transform& a, const Transform& b) {
  return Transform(a.m00 + b.m00, a.m11 + b.m11, a.m02 + b.m02, a.m12 + b.m12, a.m01 + b.m01, a.m10 + b.m10);
}
Transform operator-(const Transform& a, const Transform& b) {
  return Transform(a.m00 - b.m00, a.m11 - b.m11, a.m02 - b.m02, a.m12 - b.m12, a.m01 - b.m01, a.m10 - b.m10);
}
Transform operator-(const Transform& t) { return Transform(-t.m00, -t.m11, -t.m02, -t.m12, -t.m01, -t.m10); }
std::ostream& operator<<(std::ostream& stream, const Transform& t) {
  return stream << "Transform[" << t.m00 << ", " << t.m01 << ", " << t.m02 << ", " << t.m10 << ", " << t.m11 << ", "
                << t.m12 << "]";
}

Point mapped(const Point& point, const Transform& transform) { return transform.map(point); }
PointerInfo mapped(const PointerInfo& sample, const Transform& transform) {
  return PointerInfo(transform.map(sample.x, sample.y), sample.data());
}
Line mapped(const Line& line, const Transform& transform) { return {transform.map(line.p1), transform.map(line.p2)}; }
Extent mapped(const Extent& e, const Transform& t) {
  const Point corners[4] = {t.map(e.xmin, e.ymax), t.map(e.xmax, e.ymax), t.map(e.xmax, e.ymin),
                            t.map(e.xmin, e.ymin)};
  Extent out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    out.xmin = std::min(out.xmin, p.x);
    out.ymin = std::min(out.ymin, p.y);
    out.xmax = std::max(out.xmax, p.x);
    out.ymax = std::max(out.ymax, p.y);
  }
  return out;
}
Rectangle mapped(const Rectangle& r, const Transform& t) {
  if (r.isUndefined()) return Rectangle::Undefined;
  return Rectangle::fromPoints({t.map(r.x, r.y), t.map(r.x + r.width, r.y), t.map(r.x + r.width, r.y + r.height),
                                t.map(r.x, r.y + r.height)});
}

}  // namespace atk::core

// ---- Matrix

Matrix::Matrix(int rows, int columns)
    : values_(new double[static_cast<size_t>(rows) * static_cast<size_t>(columns)]), rows_(rows), columns_(columns) {
  eye();
}
Matrix::Matrix(int rows, int columns, const double* values) : Matrix(rows, columns) { set(values); }
Matrix::Matrix(const atk::core::Transform& t) : Matrix(3, 3) {
  const double values[9] = {t.m00, t.m01, t.m02, t.m10, t.m11, t.m12, 0, 0, 1};
  set(values);
}
Matrix::Matrix(const Matrix& other) : Matrix(other.rows_, other.columns_) { set(other.values_); }
Matrix& Matrix::operator=(const Matrix& other) {
  if (this == &other) return *this;
  const size_t count = static_cast<size_t>(other.rows_) * static_cast<size_t>(other.columns_);
  if (count != static_cast<size_t>(rows_) * static_cast<size_t>(columns_)) {
    double* fresh = new double[count];
    delete[] values_;
    values_ = fresh;
  }
  rows_ = other.rows_;
  columns_ = other.columns_;
  set(other.values_);
  return *this;
}
Matrix::~Matrix() { delete[] values_; }

void Matrix::set(const double* values) {
  std::memcpy(values_, values, sizeof(double) * static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
}
void Matrix::eye() {
  for (int i = 0; i < rows_; ++i)
    for (int j = 0; j < columns_; ++j) at(i, j) = i == j ? 1.0 : 0.0;
}
void Matrix::zero() { std::fill(values_, values_ + rows_ * columns_, 0.0); }
Matrix Matrix::transpose() const {
  Matrix out(columns_, rows_);
  for (int i = 0; i < rows_; ++i)
    for (int j = 0; j < columns_; ++j) out.at(j, i) = at(i, j);
  return out;
}
Matrix Matrix::operator*(const Matrix& other) const {
  Matrix out(rows_, other.columns_);
  for (int i = 0; i < rows_; ++i)
    for (int j = 0; j < other.columns_; ++j) {
      double sum = 0;
      for (int k = 0; k < columns_; ++k) sum += at(i, k) * other.at(k, j);
      out.at(i, j) = sum;
    }
  return out;
}
Matrix Matrix::operator*(double factor) const {
  Matrix out(*this);
  for (int i = 0; i < rows_ * columns_; ++i) out.values_[i] *= factor;
  return out;
}
Matrix Matrix::operator+(const Matrix& other) const {
  Matrix out(*this);
  for (int i = 0; i < rows_ * columns_; ++i) out.values_[i] += other.values_[i];
  return out;
}
Matrix Matrix::operator-(const Matrix& other) const {
  Matrix out(*this);
  for (int i = 0; i < rows_ * columns_; ++i) out.values_[i] -= other.values_[i];
  return out;
}
void Matrix::uniformize() {
  const double last = values_[rows_ * columns_ - 1];
  for (int i = 0; i < rows_ * columns_; ++i) values_[i] /= last;
}
void Matrix::assignToTransform(atk::core::Transform& t) {
  const auto f = [this](int i) { return static_cast<float>(values_[i]); };
  if (rows_ == 3 && columns_ == 3) {
    uniformize();
    t.m00 = f(0), t.m01 = f(1), t.m02 = f(2), t.m10 = f(3), t.m11 = f(4), t.m12 = f(5);
  } else if (rows_ == 2 && columns_ == 3) {
    t.m00 = f(0), t.m01 = f(1), t.m02 = f(2), t.m10 = f(3), t.m11 = f(4), t.m12 = f(5);
  } else if (rows_ == 3 && columns_ == 2) {
    t.m00 = f(0), t.m01 = f(2), t.m02 = f(4), t.m10 = f(1), t.m11 = f(3), t.m12 = f(5);
  } else if (rows_ == 2 && columns_ == 2) {
    t.m00 = f(0), t.m01 = f(1), t.m10 = f(2), t.m11 = f(3), t.m02 = 0, t.m12 = 0;
  }
}
void Matrix::householderDecomposition(Matrix& q, Matrix& r) const {
  const int m = rows_, n = columns_;
  q = Matrix(m, m);
  r = *this;
  for (int i = 0; i < n && i < m; ++i) {
    std::vector<double> v(static_cast<size_t>(m), 0.0);
    double norm = 0;
    for (int k = i; k < m; ++k) {
      v[static_cast<size_t>(k)] = r.at(k, i);
      norm += r.at(k, i) * r.at(k, i);
    }
    norm = std::sqrt(norm);
    const double lead = v[static_cast<size_t>(i)];
    v[static_cast<size_t>(i)] = lead >= 0 ? lead - norm : lead + norm;
    double length = 0;
    for (double value : v) length += value * value;
    length = std::sqrt(length);
    if (length < 1e-10) continue;
    for (double& value : v) value /= length;
    Matrix h(m, m);
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b) h.at(a, b) -= 2 * v[static_cast<size_t>(a)] * v[static_cast<size_t>(b)];
    r = h * r;
    q = q * h;
  }
}

namespace atk::core {

Extent Extent::mapped(const Transform& transform) const { return atk::core::mapped(*this, transform); }

Insets Insets::mapped(const Transform& t) const {
  const Extent box = atk::core::mapped(Extent{left, top, right, bottom}, t);
  return {box.ymin, box.xmin, box.ymax, box.xmax};
}

bool Extent::strictlyEquals(const Extent& o) const {
  return xmin == o.xmin && ymin == o.ymin && xmax == o.xmax && ymax == o.ymax;
}
bool Extent::almostEquals(const Extent& o, float t) const {
  return std::fabs(xmin - o.xmin) < t && std::fabs(ymin - o.ymin) < t && std::fabs(xmax - o.xmax) < t &&
         std::fabs(ymax - o.ymax) < t;
}
float Extent::diagonalLength() const { return std::hypot(xmax - xmin, ymax - ymin); }

std::array<Extent, 4> Extent::subtract(const Extent& o) const {
  std::array<Extent, 4> parts{EXTENT_EMPTY, EXTENT_EMPTY, EXTENT_EMPTY, EXTENT_EMPTY};
  const float e = geom::EPSILON;
  if (xmin > xmax || std::fabs(xmax - xmin) < e || ymin > ymax || std::fabs(ymax - ymin) < e) return parts;
  if (o.xmin - xmax > e || xmin - o.xmax > e || o.ymin - ymax > e || ymin - o.ymax > e) {
    parts[0] = *this;
    return parts;
  }
  parts[0] = {xmin, ymin, xmax, o.ymin};
  parts[1] = {xmin, o.ymax, xmax, ymax};
  const float lo = std::max(ymin, o.ymin), hi = std::min(ymax, o.ymax);
  if (hi > lo || std::fabs(hi - lo) < e) {
    parts[2] = {xmin, lo, o.xmin, hi};
    parts[3] = {o.xmax, lo, xmax, hi};
  }
  return parts;
}

}  // namespace atk::core
