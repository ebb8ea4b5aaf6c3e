// Which binding classes hold strokes: the raw-stroke getters of an ink accept only these.
#pragma once

#include <type_traits>

namespace velinor::engine {

class EngineObject;

template <typename T>
struct stroke_trait : std::false_type {};
template <>
struct stroke_trait<EngineObject> : std::true_type {};

}  // namespace velinor::engine
