#include "atk/core/smoother.h"

namespace atk::core {

float computePointSegmentSquaredDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float ux = px - ax, uy = py - ay, vx = bx - ax, vy = by - ay;
  const float t = ux * vx + uy * vy;
  if (t <= 0) return ux * ux + uy * uy;
  const float length = vx * vx + vy * vy;
  if (t >= length) return (px - bx) * (px - bx) + (py - by) * (py - by);
  const float cross = ux * vy - uy * vx;
  return cross * cross / length;
}

PointerInfo Smoother::deliveredSample(float x, float y, int64_t timestamp, float pressure) {
  PointerInfo sample;
  sample.x = x;
  sample.y = y;
  sample.timestamp = timestamp;
  sample.pressure = pressure;
  sample.pointerType = static_cast<PointerType>(0);
  sample.buttonType = static_cast<ButtonType>(0);
  sample.pointerId = -1;
  sample.flags = 0;
  return sample;
}

void Smoother::reserve(size_t sampleCount) {
  xs.reserve(sampleCount);
  ys.reserve(sampleCount);
  pressures.reserve(sampleCount);
  timestamps.reserve(sampleCount);
  steps.reserve(sampleCount > 0 ? sampleCount - 1 : 0);
}

void Smoother::moveTo(const PointerInfo& sample, float parameter) {
  steps.clear();
  xs.assign(1, sample.x);
  ys.assign(1, sample.y);
  pressures.assign(1, sample.pressure);
  timestamps.assign(1, sample.timestamp);
  lastParameter = parameter;
}

void Smoother::lineTo(const PointerInfo& sample, float parameter) {
  if (xs.empty()) {
    moveTo(sample, parameter);
    return;
  }
  if (std::fabs(xs.back() - sample.x) <= 1e-6f && std::fabs(ys.back() - sample.y) <= 1e-6f) return;
  steps.push_back(parameter - lastParameter);
  xs.push_back(sample.x);
  ys.push_back(sample.y);
  pressures.push_back(sample.pressure);
  timestamps.push_back(sample.timestamp);
  lastParameter = parameter;
}

bool Smoother::solve() {
  const size_t n = xs.size();
  if (n < 3) return false;
  const float lambda = smoothingWeight();
  const size_t m = n - 2;
  const std::vector<float>& h = steps;

  // Rows of the system for c1 ... c(n-2); entries outside the unknowns stay 0.
  bandMatrix.assign(m, BandRow{});
  factorRows.assign(n - 1, BandRow{});
  for (size_t i = 0; i < m; ++i) {
    const size_t j = i + 1;
    BandRow& row = bandMatrix[i];
    if (j >= 3) row[0] = 6 * lambda / (h[j - 2] * h[j - 1]);
    if (j >= 2) row[1] = h[j - 1] - 6 * lambda * (1 / h[j - 2] + 2 / h[j - 1] + 1 / h[j]) / h[j - 1];
    const float inner = 1 / h[j - 1] + 1 / h[j];
    row[2] = 2 * (h[j - 1] + h[j]) +
             6 * lambda * (1 / (h[j - 1] * h[j - 1]) + inner * inner + 1 / (h[j] * h[j]));
    if (j + 1 <= n - 2) row[3] = h[j] - 6 * lambda * (1 / h[j - 1] + 2 / h[j] + 1 / h[j + 1]) / h[j];
    if (j + 2 <= n - 2) row[4] = 6 * lambda / (h[j] * h[j + 1]);
  }
  // LDL^T without pivoting: factorRows[i] = {L(i, i-1), L(i, i-2), D(i)}; the matrix is shared by every channel.
  for (size_t i = 0; i < m; ++i) {
    BandRow& f = factorRows[i];
    const BandRow& a = bandMatrix[i];
    float l2 = 0, l1 = 0;
    if (i >= 2) l2 = a[0] / factorRows[i - 2][2];
    if (i >= 1) {
      float numerator = a[1];
      if (i >= 2) numerator -= l2 * factorRows[i - 1][0] * factorRows[i - 2][2];
      l1 = numerator / factorRows[i - 1][2];
    }
    float d = a[2];
    if (i >= 1) d -= l1 * l1 * factorRows[i - 1][2];
    if (i >= 2) d -= l2 * l2 * factorRows[i - 2][2];
    f = BandRow{l1, l2, d, 0, 0};
    if (d == 0) return false;
  }

  std::vector<float> timeValues(n), timeDifferences(n - 1);
  for (size_t j = 0; j < n; ++j) timeValues[j] = static_cast<float>(timestamps[j]);
  for (size_t j = 0; j + 1 < n; ++j) timeDifferences[j] = static_cast<float>(timestamps[j + 1] - timestamps[j]);
  auto differences = [&](const std::vector<float>& values) {
    std::vector<float> result(n - 1);
    for (size_t j = 0; j + 1 < n; ++j) result[j] = values[j + 1] - values[j];
    return result;
  };
  return fitChannel(xs, differences(xs), lambda, xSpline) && fitChannel(ys, differences(ys), lambda, ySpline) &&
         fitChannel(pressures, differences(pressures), lambda, pressureSpline) &&
         fitChannel(timeValues, timeDifferences, lambda, timeSpline);
}

bool Smoother::fitChannel(const std::vector<float>& y, const std::vector<float>& dy, float lambda,
                          std::vector<SplineRecord>& spline) {
  const size_t n = y.size();
  const size_t m = n - 2;
  const std::vector<float>& h = steps;
  std::vector<float> z(m);
  for (size_t i = 0; i < m; ++i) {
    const size_t j = i + 1;
    float value = 3 * (dy[j] / h[j] - dy[j - 1] / h[j - 1]);
    if (i >= 1) value -= factorRows[i][0] * z[i - 1];
    if (i >= 2) value -= factorRows[i][1] * z[i - 2];
    z[i] = value;
  }
  std::vector<float> c(n, 0.0f);
  for (size_t i = m; i-- > 0;) {
    float value = z[i] / factorRows[i][2];
    if (i + 1 < m) value -= factorRows[i + 1][0] * c[i + 2];
    if (i + 2 < m) value -= factorRows[i + 2][1] * c[i + 3];
    c[i + 1] = value;
  }
  spline.assign(n, SplineRecord{});
  spline[0].a = y[0] - 2 * lambda * (c[1] - c[0]) / h[0];
  for (size_t j = 1; j + 1 < n; ++j)
    spline[j].a = y[j] - 2 * lambda * (c[j - 1] / h[j - 1] - (1 / h[j - 1] + 1 / h[j]) * c[j] + c[j + 1] / h[j]);
  spline[n - 1].a = y[n - 1] - 2 * lambda * (c[n - 2] - c[n - 1]) / h[n - 2];
  for (size_t j = 0; j < n; ++j) spline[j].c = c[j];
  for (size_t j = 0; j + 1 < n; ++j) {
    spline[j].b = (spline[j + 1].a - spline[j].a) / h[j] - h[j] * (2 * c[j] + c[j + 1]) / 3;
    spline[j].d = (c[j + 1] - c[j]) / (3 * h[j]);
  }
  return true;
}

}  // namespace atk::core
