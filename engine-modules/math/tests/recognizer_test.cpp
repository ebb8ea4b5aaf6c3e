// The math recognizer through the core's C entries: attaching knowledge and grammar, the checks before a
// run, its settings, and the run handed to the "2D" base.
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

class RecognizerTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
    recognizers = api<QeIMathRecognizer>(QE_IMathRecognizer);
    ASSERT_NE(attach, nullptr);
    ASSERT_NE(recognizers, nullptr);
    recognizer = create(QE_MathRecognizer);
    ASSERT_NE(recognizer, nullptr);
  }
  _qeReference* create(int32_t type) {
    _qeReference* r = qeCreateObject(engine, type);
    if (r) owned.push_back(r);
    return r;
  }
  _qeReference* knowledge() {
    _qeReference* r = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, nullptr, 0);
    if (r) owned.push_back(r);
    return r;
  }
  int32_t process(_qeReference* document) {
    return recognizers->process(engine, recognizer, document, &RecognizerTest::progress, &calls);
  }
  static bool progress(uint32_t done, uint32_t total, void* user) {
    static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(user)->push_back({done, total});
    return true;
  }
  float setting(int32_t key) {
    float v = -1;
    return qeGetProperty(engine, recognizer, key, &v, 4) ? v : -2;
  }

  const QeIAttachTarget* attach = nullptr;
  const QeIMathRecognizer* recognizers = nullptr;
  _qeReference* recognizer = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> calls;
};

TEST_F(RecognizerTest, ProcessingNeedsKnowledgeThenGrammar) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(addStroke(document, 5));
  EXPECT_EQ(process(document), 0);
  EXPECT_EQ(error(), QE_MISSING_MATH_ALPHABET_KNOWLEDGE);

  _qeReference* first = knowledge();
  ASSERT_EQ(attach->attach(engine, recognizer, first), 1);
  EXPECT_EQ(process(document), 0);
  EXPECT_EQ(error(), QE_MISSING_MATH_GRAMMAR);

  _qeReference* grammar = create(QE_MathGrammar);
  const auto* grammars = api<QeIMathGrammar>(QE_IMathGrammar);
  const _qeString name = text("expression");
  ASSERT_EQ(grammars->setStartSymbol(engine, grammar, grammars->createNonTerminalSymbol(engine, grammar, nullptr, &name)), 1);
  ASSERT_EQ(attach->attach(engine, recognizer, grammar), 1);
  EXPECT_EQ(attach->getAttachedCount(engine, recognizer), 2);
  EXPECT_EQ(process(document), 1);
  EXPECT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().second, 1u);

  // A second knowledge replaces the first; the first can no longer be detached.
  _qeReference* second = knowledge();
  ASSERT_EQ(attach->attach(engine, recognizer, second), 1);
  qeSetError(engine, 0);
  EXPECT_EQ(attach->detach(engine, recognizer, first), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(attach->detach(engine, recognizer, second), 1);
  EXPECT_EQ(process(document), 0);
  EXPECT_EQ(error(), QE_MISSING_MATH_ALPHABET_KNOWLEDGE);

  // Objects of other types are refused.
  qeSetError(engine, 0);
  EXPECT_EQ(attach->attach(engine, recognizer, document), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(RecognizerTest, TargetsAndDocumentsAreChecked) {
  _qeReference* document = newDocument();
  _qeReference* grammar = create(QE_MathGrammar);
  qeSetError(engine, 0);
  EXPECT_EQ(recognizers->process(engine, grammar, document, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  qeSetError(engine, 0);
  EXPECT_EQ(process(grammar), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(RecognizerTest, Settings) {
  auto* r = object<QeMathRecognizer>(recognizer);
  EXPECT_EQ(setting(QE_MATH_RECOGNIZER_SETTING_0), 0.5f);
  EXPECT_EQ(setting(QE_MATH_RECOGNIZER_SETTING_1), 0.0f);
  const float one = 1.0f, tooMuch = 1.0000001f, negative = -0.1f;
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_MATH_RECOGNIZER_SETTING_0, &one, 4));
  EXPECT_EQ(setting(QE_MATH_RECOGNIZER_SETTING_0), 1.0f);
  EXPECT_EQ(r->base.settingsChanged, 1);
  r->base.settingsChanged = 0;
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_MATH_RECOGNIZER_SETTING_0, &one, 4));
  EXPECT_EQ(r->base.settingsChanged, 0);  // the value already held
  for (float bad : {tooMuch, negative}) {
    EXPECT_FALSE(qeSetProperty(engine, recognizer, QE_MATH_RECOGNIZER_SETTING_0, &bad, 4));
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  }
  EXPECT_EQ(setting(QE_MATH_RECOGNIZER_SETTING_0), 1.0f);
  // A null value resets without the changed flag.
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_MATH_RECOGNIZER_SETTING_0, nullptr, 0));
  EXPECT_EQ(setting(QE_MATH_RECOGNIZER_SETTING_0), 0.5f);
  EXPECT_EQ(r->base.settingsChanged, 0);
  EXPECT_TRUE(qeSetProperty(engine, recognizer, QE_MATH_RECOGNIZER_SETTING_1, &tooMuch, 4));
  EXPECT_EQ(r->base.settingsChanged, 1);
}

}  // namespace
}  // namespace mathtest
