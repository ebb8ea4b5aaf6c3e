// The network stand-in: softmax over the mean input row, its normalisation table, and its stored form.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qe/network.h"

namespace {

class NetworkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    context = testmodule::contextOf(engine);
    ASSERT_NE(context, nullptr);
    functions = static_cast<const QeNetworkFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_Network));
    ASSERT_NE(functions, nullptr);
  }
  void TearDown() override {
    for (void* n : made) qeServices(context)->holds->releaseObject(context, n);
    EngineTest::TearDown();
  }
  void* make(const QeNetworkParameters& p) {
    void* n = qeServices(context)->types->createObjectWithParams(context, QE_Network, &p, sizeof p);
    if (n) made.push_back(qeServices(context)->holds->retainObject(context, n));
    return n;
  }
  std::vector<float> outputs(void* n) {
    int32_t count = 0;
    const float* o = functions->outputs(context, n, &count);
    return o ? std::vector<float>(o, o + count) : std::vector<float>{};
  }
  std::string stored(void* n) {
    uint32_t size = 0;
    unsigned char* bytes = qeServices(context)->stored->storeToMemory(context, n, &size);
    std::string s(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
    if (bytes) qeServices(context)->memory->freeMemory(context, bytes);
    return s;
  }
  void* load(const std::string& bytes) {
    void* n = qeServices(context)->stored->loadFromMemory(context, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (n) made.push_back(n);
    return n;
  }

  QeModuleContext* context = nullptr;
  const QeNetworkFunctions* functions = nullptr;
  std::vector<void*> made;
};

// Zero weights: the outputs are the softmax of the biases, whatever the input.
TEST_F(NetworkTest, ZeroWeightsGiveTheSoftmaxOfTheBiases) {
  const std::vector<float> weights(2 * 7, 0.0f), biases = {0, 0, 0, 0, 0, 3, 0};
  void* n = make({2, 7, weights.data(), biases.data(), nullptr, nullptr, 0});
  ASSERT_NE(n, nullptr) << message();
  EXPECT_EQ(functions->inputSize(context, n), 2);
  EXPECT_EQ(functions->outputCount(context, n), 7);
  EXPECT_EQ(functions->normalisation(context, n), nullptr);
  EXPECT_EQ(functions->outputs(context, n, nullptr), nullptr) << "no outputs before a run";
  ASSERT_EQ(functions->run(context, n), 1) << "input not required: a zero row";
  const std::vector<float> o = outputs(n);
  ASSERT_EQ(o.size(), 7u);
  const double e3 = std::exp(3.0);
  EXPECT_NEAR(o[5], e3 / (e3 + 6), 1e-6);
  EXPECT_NEAR(o[0], 1 / (e3 + 6), 1e-6);
}

TEST_F(NetworkTest, TheMeanRowDrivesTheOutputs) {
  // Output 0 follows the first input, output 1 the second.
  const float weights[] = {1, 0, 0, 1}, biases[] = {0, 0}, means[] = {1, 2}, scales[] = {0.5f, 0.25f};
  void* n = make({2, 2, weights, biases, means, scales, 1});
  ASSERT_NE(n, nullptr) << message();
  EXPECT_EQ(functions->run(context, n), 0) << "input required and not given";
  EXPECT_EQ(error(), QE_INVALID_STATE);
  const float* table = functions->normalisation(context, n);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::vector<float>(table, table + 4), (std::vector<float>{1, 2, 0.5f, 0.25f}));
  const float rows[] = {0, 0, 4, 2};  // mean row (2, 1)
  EXPECT_EQ(functions->setInput(context, n, rows, 2, 3), 0) << "width other than the input size";
  ASSERT_EQ(functions->setInput(context, n, rows, 2, 2), 1);
  ASSERT_EQ(functions->run(context, n), 1);
  const std::vector<float> o = outputs(n);
  EXPECT_NEAR(o[0], std::exp(2.0) / (std::exp(2.0) + std::exp(1.0)), 1e-6);
}

TEST_F(NetworkTest, MalformedBlocksAreRefused) {
  const float w[] = {1}, b[] = {0}, m[] = {0};
  struct Case {
    QeNetworkParameters p;
    int32_t code;
  };
  const Case cases[] = {
      {{1, 1, nullptr, b, nullptr, nullptr, 0}, QE_INVALID_ARGUMENT},  // no weights
      {{1, 1, w, nullptr, nullptr, nullptr, 0}, QE_INVALID_ARGUMENT},  // no biases
      {{1, 1, w, b, m, nullptr, 0}, QE_INVALID_ARGUMENT},              // means without scales
      {{-1, 1, w, b, nullptr, nullptr, 0}, QE_INVALID_ARGUMENT},       // negative size
  };
  for (const Case& c : cases) {
    qeSetError(engine, QE_NO_ERROR);
    EXPECT_EQ(make(c.p), nullptr);
    EXPECT_EQ(error(), c.code);
  }
  const int32_t small = 0;
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_Network, &small, sizeof small), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(NetworkTest, AStoredNetworkLoadsBackTheSame) {
  const float weights[] = {1, -2, 0.5f, 3}, biases[] = {0.25f, -1}, means[] = {1, 2}, scales[] = {3, 4};
  void* n = make({2, 2, weights, biases, means, scales, 1});
  ASSERT_NE(n, nullptr);
  const std::string bytes = stored(n);
  ASSERT_FALSE(bytes.empty()) << message();
  void* back = load(bytes);
  ASSERT_NE(back, nullptr) << message();
  EXPECT_EQ(functions->inputSize(context, back), 2);
  EXPECT_EQ(functions->outputCount(context, back), 2);
  EXPECT_EQ(functions->inputRequired(context, back), 1);
  const float* table = functions->normalisation(context, back);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::vector<float>(table, table + 4), (std::vector<float>{1, 2, 3, 4}));
  const float row[] = {1, 1};
  for (void* x : {n, back}) {
    ASSERT_EQ(functions->setInput(context, x, row, 1, 2), 1);
    ASSERT_EQ(functions->run(context, x), 1);
  }
  EXPECT_EQ(outputs(n), outputs(back));
  EXPECT_EQ(stored(back), bytes);
}

// Every shorter form is refused without a crash or a leak; a cut form never allocates what it claims.
TEST_F(NetworkTest, CutStoredFormsAreRefused) {
  const std::vector<float> weights(3 * 4, 1.0f), biases(4, 0.0f);
  void* n = make({3, 4, weights.data(), biases.data(), nullptr, nullptr, 0});
  const std::string bytes = stored(n);
  ASSERT_FALSE(bytes.empty());
  for (size_t size = 0; size < bytes.size(); ++size) EXPECT_EQ(load(bytes.substr(0, size)), nullptr) << size;
}

}  // namespace
