// The binding classes that a gesture result's selection getters can hand out, with the name each getter's
// error message carries ("getSelection_<velinor::ink::InkSelection>").
#pragma once

namespace velinor::engine {

template <typename T>
struct selection_trait {
  static constexpr bool value = false;
};

}  // namespace velinor::engine
