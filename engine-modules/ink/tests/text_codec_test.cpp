// The plain-text ink codec as the media manager of the real core picks it, on real files.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

#include "codec_fixture.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "qe/codec.h"
#include "qe/fs.h"
#include "qe/io.h"

namespace inktest {
namespace {

class TextCodecTest : public CodecFileTest {};

TEST_F(TextCodecTest, TheCodecIsAHandlerOfTheManager) {
  const _qeString p = text("page/ink.INK");
  _qeReference* handler = media()->lookupByPathname(engine, manager, nullptr, &p);
  ASSERT_NE(handler, nullptr) << message();
  const auto* h = api<QeIMediaHandler>(QE_IMediaHandler);
  char buffer[64] = {};
  _qeString name{buffer, sizeof buffer};
  ASSERT_TRUE(h->getName(engine, handler, nullptr, &name));
  EXPECT_EQ(std::string(buffer, name.byteCount), "Velinor Example Digital Ink Format");
  _qeString type{buffer, sizeof buffer};
  ASSERT_TRUE(h->getMediaType(engine, handler, nullptr, &type));
  EXPECT_EQ(std::string(buffer, type.byteCount), "application/vnd.velinor.ink");
  EXPECT_EQ(h->getObjectType(engine, handler), QE_Ink);
  EXPECT_EQ(h->isPartialRepresentation(engine, handler), 1);
  EXPECT_EQ(h->canLoad(engine, handler), 1);
  EXPECT_EQ(h->canStore(engine, handler), 1);
  release(handler);
}

TEST_F(TextCodecTest, AnEmptyInkStoresAsZero) {
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_NE(ink, nullptr);
  ASSERT_TRUE(store(ink, path("empty.ink"))) << message();
  EXPECT_EQ(get(path("empty.ink")), "0\n");
  // The media type picks the codec whatever the name.
  ASSERT_TRUE(store(ink, path("empty.data"), "application/vnd.velinor.ink")) << message();
  EXPECT_EQ(get(path("empty.data")), "0\n");
  release(ink);
}

TEST_F(TextCodecTest, ReadsAndWritesBackEveryCoordinate) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"0\n", "0\n"},
      {"-4\n", "0\n"},
      {"1\n2\n10 20\n30.5 -4\n", "1\n2\n10 20\n30.5 -4\n"},
      // A stroke without samples leaves nothing in the ink.
      {"  2 \n 1\n\t1.25   2.5  \n0\n\n   \n", "1\n1\n1.25 2.5\n"},
      {"1\n1\n0.1234567 1e7\r\n", "1\n1\n0.123457 1e+07\n"},
      {"1\n3\n1 2\n3 4\n5 6", "1\n3\n1 2\n3 4\n5 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    put(path("in.ink"), c.in);
    _qeReference* ink = load(path("in.ink"));
    ASSERT_NE(ink, nullptr) << message() << logText();
    ASSERT_TRUE(store(ink, path("out.ink"))) << message();
    EXPECT_EQ(get(path("out.ink")), c.out);
    EXPECT_EQ(logText(), "");
    release(ink);
  }
}

TEST_F(TextCodecTest, BadTextIsRefusedWithItsLine) {
  const struct {
    const char* in;
    const char* message;
  } cases[] = {
      {"", ":1: error: missing stroke count\n"},
      {"x\n", ":1: error: invalid stroke count\n"},
      {"1 2\n", ":1: error: trailing characters\n"},
      {"2\n1\n0 0\n", ":4: error: missing sample count (stroke #1)\n"},
      {"1\nz\n", ":2: syntax error: invalid sample count (stroke #0)\n"},
      {"1\n4294967297\n", ":2: syntax error: invalid sample count (stroke #0)\n"},
      {"1\n1 1\n", ":2: syntax error: trailing characters\n"},
      {"1\n2\n0 0\n", ":4: error: missing sample #1 (stroke #0)\n"},
      {"1\n1\nq 0\n", ":3: error: invalid X value (stroke #0, sample #0)\n\n"},
      {"1\n1\n0 a\n", ":3: error: invalid Y value (stroke #0, sample #0)\n\n"},
      {"1\n1\n0 0 0\n", ":3: error: trailing characters\n"},
      {"0\n\n5\n", ":3: error: trailing line(s)\n"},
  };
  const std::string file = path("bad.ink");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    put(file, c.in);
    api<QeIStringPrintFormatter>(QE_IStringPrintFormatter)->clear(engine, log);
    EXPECT_EQ(load(file), nullptr);
    EXPECT_EQ(error(), QE_IO_FAILURE);
    EXPECT_EQ(logText(), file + c.message);
    // Without a log the read fails the same way.
    EXPECT_EQ(load(file, nullptr, false), nullptr);
    EXPECT_EQ(error(), QE_IO_FAILURE);
  }
}

TEST_F(TextCodecTest, TagsAreWarnedAboutAndPrimitivesRefused) {
  put(path("two.ink"), "2\n1\n1 2\n2\n3 4\n5 6\n");
  _qeReference* ink = load(path("two.ink"));
  ASSERT_NE(ink, nullptr) << message();
  const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
  const _qeString name = text("word");
  ASSERT_GE(inks->addTag(engine, ink, nullptr, &name, nullptr, nullptr), 0) << message();
  ASSERT_TRUE(store(ink, path("tagged.ink"))) << message();
  EXPECT_EQ(get(path("tagged.ink")), "2\n1\n1 2\n2\n3 4\n5 6\n");
  EXPECT_EQ(logText(), "warning: Ink does not support tags\n");

  // A point is no stroke: nothing is written, and the file that was there stays.
  const QePointPrimitiveParameters block{3, 4, 0, nullptr, 0};
  _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &block, sizeof block);
  ASSERT_NE(point, nullptr) << message();
  ASSERT_TRUE(inks->addStroke(engine, ink, point)) << message();
  api<QeIStringPrintFormatter>(QE_IStringPrintFormatter)->clear(engine, log);
  EXPECT_FALSE(store(ink, path("tagged.ink")));
  EXPECT_EQ(logText(), "error: Ink does not support Glyphs and Primitives serialization\n");
  EXPECT_EQ(get(path("tagged.ink")), "2\n1\n1 2\n2\n3 4\n5 6\n");
  release(point);
  release(ink);
}

// Every allocation of a read and of a write fails once in turn: each fails cleanly.
TEST_F(TextCodecTest, EveryFailedAllocationFailsTheReadAndTheWrite) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  put(path("walk.ink"), "2\n2\n1 2\n3 4\n1\n5 6\n");
  _qeReference* ink = nullptr;
  qe::AllocWalk walk = qe::walkAllocations(
      [&] { ink = nullptr; }, [&] { return (ink = load(path("walk.ink"))) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok) << message();
        else EXPECT_FALSE(ok) << failAt;
        release(ink);
      });
  qeAllocSeamDisarm();
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  ink = load(path("walk.ink"));
  ASSERT_NE(ink, nullptr);
  walk = qe::walkAllocations(
      [&] {}, [&] { return store(ink, path("walk.ink")); },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok) << message();
        else EXPECT_FALSE(ok) << failAt;
        EXPECT_EQ(get(path("walk.ink")), "2\n2\n1 2\n3 4\n1\n5 6\n") << failAt;
      });
  qeAllocSeamDisarm();
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  release(ink);
}

}  // namespace
}  // namespace inktest
