#include <cstdlib>
#include <ctime>

#include "atk/core/calligraphy.h"
#include "atk/core/path.h"

namespace atk::core {

void Stroker::preprocessPath(const Path& path, const velinor::ink::InkStyle& style, Path& output) {
  const int kind = getBrushIndex(style.brush ? style.brush : "");
  const std::vector<PointerInfo> samples = path.samples();
  if (samples.empty()) return;
  if (kind >= 7) {
    if (kind == 7) std::srand(static_cast<unsigned>(std::time(nullptr)));
    output.startAt(samples[0]);
    for (size_t i = 1; i < samples.size(); ++i) output.lineTo(samples[i]);
    return;
  }
  Calligraphy calligraphy(style.width, kind, path.boundingRect(), path.strokeFinished(), true, 0, 0);
  Smoother smoother;
  calligraphy.pressureSimulator().sendTo_(smoother, samples, calligraphy.boundingRect, calligraphy.strokeFinished, 0);
  smoother.sendTo(calligraphy);
  for (size_t k = 0; k < calligraphy.points.size(); ++k) {
    const PointerInfo point = Smoother::deliveredSample(calligraphy.points[k].x, calligraphy.points[k].y,
                                                        calligraphy.timestamps[k], calligraphy.pressures[k]);
    if (k == 0)
      output.startAt(point);
    else
      output.lineTo(point);
  }
}

}  // namespace atk::core
