// A drawing target that records every outline command, for the stroke outliner tests.
#pragma once

#include <string>
#include <vector>

#include "atk/core/stroke_outline.h"

namespace atk::core {

struct OutlineRecord {
  struct Command {
    char op;
    std::vector<float> values;
    // The end point of a move, line or curve.
    float x() const { return values.at(values.size() - 2); }
    float y() const { return values.at(values.size() - 1); }
  };
  std::vector<Command> commands;

  std::string ops() const {
    std::string result;
    for (const auto& command : commands) result += command.op;
    return result;
  }
};

template <>
class PlatformPath<OutlineRecord> {
 public:
  explicit PlatformPath(OutlineRecord& target) : target_(target) {}
  void move_to(float x, float y) { target_.commands.push_back({'M', {x, y}}); }
  void line_to(float x, float y) { target_.commands.push_back({'L', {x, y}}); }
  void quad_to(float cx, float cy, float x, float y) { target_.commands.push_back({'Q', {cx, cy, x, y}}); }
  void close() { target_.commands.push_back({'Z', {}}); }

 private:
  OutlineRecord& target_;
};

}  // namespace atk::core
