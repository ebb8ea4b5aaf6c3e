// An engine that loads the built ink, "2D" and math libraries from their folder, with a probe module that
// lends the tests the engine's module context, and a small builder of parse trees through the document's
// builder hooks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "qe/input.h"
#include "qe/math.h"

namespace mathtest {

// Little-endian bytes of a stored form, as the tests write them by hand.
struct ByteWriter {
  std::vector<uint8_t> b;
  ByteWriter& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  ByteWriter& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  ByteWriter& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  ByteWriter& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
};

QeModuleContext* probeContext(_qeReference* engine);
// The descriptor a built module library exports.
const QeModuleDescriptor* moduleDescriptor(const char* library, const char* symbol);

inline _qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::char_traits<char>::length(bytes))}; }

class MathEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The folder whose module libraries the engine loads.
  virtual std::string moduleFolder() const { return MATH_MODULE_DIR; }

  int32_t error() const { return qeGetError(engine); }
  template <typename Api>
  const Api* api(int32_t interfaceId) const {
    return static_cast<const Api*>(qeGetInterface(engine, interfaceId));
  }
  template <typename T = void>
  T* object(_qeReference* reference) const {
    return static_cast<T*>(qeServices(context)->references->resolveReference(context, reference));
  }
  _qeReference* newDocument();
  void release(_qeReference* reference) const {
    if (reference) qeReleaseObject(engine, reference);
  }
  // A stroke of n points along x.
  bool addStroke(_qeReference* document, int n);
  _qeReference* inputCharacter(const char* label);
  // A math knowledge whose alphabet holds the labels, in order; kept until the test ends.
  _qeReference* alphabetOf(std::vector<const char*> labels);

  // The text of a name entry.
  template <typename Fn>
  std::string name(Fn fn, _qeReference* node) {
    char buffer[64] = {};
    _qeString out{buffer, sizeof buffer};
    if (!fn(engine, node, nullptr, &out)) return "<fail>";
    return std::string(buffer, static_cast<size_t>(out.byteCount));
  }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeIMathDocument* documents = nullptr;
  const QeIMathTerminalNode* terminals = nullptr;
  const QeIMathNonTerminalNode* nonTerminals = nullptr;
  const QeIMathRuleNode* rules = nullptr;
  std::vector<_qeReference*> owned;
};

// Builds a tree in a math document through its builder hooks, from calls written like the tree:
//   b.nt("expression"); b.rule("horizontal pair"); b.terminal("digit", 0, {{"1", {{0, 0, 3.4e38f}}}}); ...
class HookBuilder {
 public:
  HookBuilder(QeModuleContext* context, void* document)
      : context_(context), document_(document), hooks_(static_cast<const Qe2DDocumentMethods*>(
                                                      static_cast<QeObjectHeader*>(document)->methods)) {}
  struct Character {
    std::string label;
    std::vector<QeInputRange> ranges;
    uint8_t freeze = 0;
    uint8_t state = 0;
  };
  int32_t nt(const char* name) { return hooks_->beginNonTerminal(context_, document_, descriptor(name)); }
  int32_t endNt() { return hooks_->endNonTerminal(context_, document_); }
  int32_t rule(const char* name) { return hooks_->beginRule(context_, document_, descriptor(name)); }
  int32_t endRule() { return hooks_->endRule(context_, document_); }
  int32_t table(const char* name, int32_t rows, int32_t columns) {
    return hooks_->beginTableRule(context_, document_, descriptor(name), rows, columns);
  }
  int32_t endTable() { return hooks_->endTableRule(context_, document_); }
  int32_t cell(int32_t rowStart, int32_t rowStop, int32_t columnStart, int32_t columnStop) {
    return hooks_->beginCell(context_, document_, descriptor("cell"), rowStart, rowStop, columnStart, columnStop);
  }
  int32_t endCell() { return hooks_->endCell(context_, document_); }
  int32_t border(int32_t type, int32_t position, int32_t start, int32_t stop) {
    return hooks_->beginBorder(context_, document_, descriptor("border"), type, position, start, stop);
  }
  int32_t endBorder() { return hooks_->endBorder(context_, document_); }
  // A terminal with one candidate whose characters are given; ends it too.
  int32_t terminal(const char* name, const char* label, std::vector<Character> characters, float score = 0.5f,
                   bool end = true) {
    if (!hooks_->beginTerminal(context_, document_, descriptor(name), 0)) return 0;
    const QeLabelText text{label, static_cast<int32_t>(std::strlen(label))};
    if (!hooks_->addCandidate(context_, document_, &text, score, score)) return 0;
    for (const Character& c : characters) {
      const QeLabelText l{c.label.c_str(), static_cast<int32_t>(c.label.size())};
      const QeInputRangeSpan span{c.ranges.data(), static_cast<int32_t>(c.ranges.size())};
      if (!hooks_->addCandidateCharacter(context_, document_, &l, &span, c.freeze, c.state)) return 0;
    }
    return end ? hooks_->endTerminal(context_, document_) : 1;
  }
  // A terminal of one character over component c.
  int32_t symbol(const char* label, int32_t component, uint8_t freeze = 0) {
    return terminal("symbol", label, {{label, {{component, 0.0f, 3.4028235e38f}}, freeze, 0}});
  }
  const Qe2DDocumentMethods* hooks() const { return hooks_; }

 private:
  const QeNameDescriptor* descriptor(const char* name) {
    names_.push_back({name, static_cast<int32_t>(std::strlen(name)), 0});
    return &names_.back();
  }
  QeModuleContext* context_;
  void* document_;
  const Qe2DDocumentMethods* hooks_;
  std::deque<QeNameDescriptor> names_;
};

}  // namespace mathtest
