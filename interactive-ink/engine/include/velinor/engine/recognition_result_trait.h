// The binding classes a content field's recognition result may be wrapped as. The recognition bindings
// specialise it for their own result classes.
#pragma once

namespace velinor::engine {

template <typename T>
struct recognition_result_trait {
  static constexpr bool value = false;
};

}  // namespace velinor::engine
