#include <string>
#include <thread>

#include "engine_fixture.h"

using namespace testmodule;

namespace {

TEST_F(EngineTest, EachThreadReadsItsOwnLastError) {
  std::string firstMessage, secondMessage;
  int32_t firstCode = 0, secondCode = 0;
  std::thread first([&] {
    qeCreateObject(engine, kBase);
    firstCode = qeGetError(engine);
    firstMessage = qeGetErrorMessage(engine);
  });
  first.join();
  std::thread second([&] {
    qeCreateObject(engine, 4711);
    // The first thread's failure does not show here.
    secondCode = qeGetError(engine);
    secondMessage = qeGetErrorMessage(engine);
  });
  second.join();
  EXPECT_EQ(firstCode, QE_TYPE_NOT_CONCRETE);
  EXPECT_EQ(secondCode, QE_NO_SUCH_TYPE);
  EXPECT_NE(firstMessage, secondMessage);
  EXPECT_EQ(qeGetError(engine), 0) << "and neither shows on this thread";
}

TEST_F(EngineTest, ASuccessfulCallClearsTheLastError) {
  qeCreateObject(engine, 4711);
  ASSERT_NE(error(), 0);
  _qeReference* thing = qeCreateObject(engine, kThing);
  EXPECT_EQ(error(), 0);
  EXPECT_STREQ(qeGetErrorMessage(engine), "");
  qeReleaseObject(engine, thing);
}

TEST_F(EngineTest, SetErrorFromACallbackIsReadBack) {
  qeSetError(engine, QE_INVALID_STATE);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_NE(qeGetErrorMessage(engine), nullptr);
}

TEST(EngineCreation, FailuresAreReadWithANullEngine) {
  EXPECT_EQ(qeCreateEngine(0x07000000, nullptr), nullptr);
  EXPECT_EQ(qeGetError(nullptr), QE_INVALID_VERSION);
  EXPECT_NE(std::string(qeGetErrorMessage(nullptr)).find("0x07000000"), std::string::npos);

  EXPECT_EQ(qeCreateObject(nullptr, QE_Charset), nullptr);
  EXPECT_EQ(qeGetError(nullptr), QE_NO_SUCH_ENGINE);
  EXPECT_NE(qeGetErrorMessage(reinterpret_cast<_qeReference*>(0x1234)), nullptr);
}

}  // namespace
