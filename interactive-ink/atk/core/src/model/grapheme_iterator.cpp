#include "atk/core/model/grapheme_iterator.h"

#include <algorithm>
#include <stdexcept>

#include "velinor/engine/charset.h"
#include "velinor/engine/context.h"

namespace atk::core {

grapheme_iterator::grapheme_iterator(const std::string& source) : text(source) {
  if (text.empty()) return;
  if (!velinor::engine::Context::raw_engine()) throw std::runtime_error("Context not configured");
  const velinor::engine::Charset charset("UTF-8");
  const velinor::engine::ICharsetPriv priv(charset);
  const int count = priv.getGraphemeClusterBoundaries_(text, nullptr, 0).get();
  if (count <= 0) return;
  std::vector<unsigned int> ends(static_cast<size_t>(count));
  const int filled = priv.getGraphemeClusterBoundaries_(text, ends.data(), count).get();
  ends.resize(static_cast<size_t>(std::min(filled, count)));
  boundaries.assign(ends.begin(), ends.end());
}

std::string grapheme_iterator::current() const {
  if (atEnd()) return "";
  const size_t start = index == 0 ? 0 : boundaries[index - 1];
  return text.substr(start, boundaries[index] - start);
}

}  // namespace atk::core
