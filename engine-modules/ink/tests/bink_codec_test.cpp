// The binary ink codec through the real core's media manager, on real files.
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "codec_fixture.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "ink_object.h"
#include "records.h"

namespace inktest {
namespace {

std::string u32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

using BinkCodecTest = CodecFileTest;

TEST_F(BinkCodecTest, AnEmptyInkIs55Bytes) {
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_TRUE(store(ink, path("ink.bink"))) << message();
  const std::string expected = std::string("BINK\0\x04", 6) + std::string(1, '\0') + u32(0) + u32(0) + u32(0) +
                               u32(0) + std::string(8, '\0') + u32(0) + u32(0xFE00) + u32(0) + u32(8) + u32(0) + u32(0);
  EXPECT_EQ(expected.size(), 55u);
  EXPECT_EQ(get(path("ink.bink")), expected);
  // Packing is the codec's: version 5, and the manager leaves the bytes alone.
  ASSERT_TRUE(store(ink, path("packed"), "application/vnd.velinor.bink;encoding=z")) << message();
  const std::string packed = get(path("packed"));
  ASSERT_EQ(packed.size(), 55u);
  EXPECT_EQ(packed.substr(0, 6), std::string("BINK\0\x05", 6));
  release(ink);
}

TEST_F(BinkCodecTest, StrokesComeBackByteForByte) {
  _qeReference* ink = sampleInk();
  for (const std::string& file : {path("page.bink"), "zip://" + path("pkg.zip") + "!/p/ink.bink"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(store(ink, file)) << message() << logText();
    _qeReference* back = load(file, nullptr);
    ASSERT_NE(back, nullptr) << message() << logText();
    ASSERT_TRUE(store(back, path("again.bink"))) << message();
    ASSERT_TRUE(store(ink, path("first.bink"))) << message();
    EXPECT_EQ(get(path("again.bink")), get(path("first.bink")));
    // The point came back: the text codec refuses the ink for it.
    EXPECT_FALSE(store(back, path("back.ink")));
    EXPECT_EQ(logText(), "error: Ink does not support Glyphs and Primitives serialization\n");
    clearLog();
    release(back);
  }
  release(ink);
}

TEST_F(BinkCodecTest, BadFilesAreRefusedAndNofailKeepsWhatWasRead) {
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("good.bink"))) << message();
  const std::string good = get(path("good.bink"));
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    put(path("cut.bink"), good.substr(0, n));
    _qeReference* read = load(path("cut.bink"));
    // Without its chunk trailer (the last 20 bytes) a file is whole.
    if (n == good.size() - 20) {
      EXPECT_NE(read, nullptr) << message();
      release(read);
      continue;
    }
    EXPECT_EQ(read, nullptr);
    EXPECT_NE(error(), 0);
    release(read);
  }
  // Hostile counts fail at once: a channel name of 0xFFFFFFFF bytes, more formats than the file holds.
  const std::string head = std::string("BINK\0\x04", 6) + std::string(1, '\0');
  for (const std::string& bad : {head + u32(1) + u32(1) + u32(0xFFFFFFFF), head + u32(0x10000000) + std::string(200, '\0'),
                                 head + u32(1) + u32(1) + u32(1) + "X" + u32(0x10420) + u32(0) + u32(0x7FFFFFFF) +
                                     std::string(200, '\0'),
                                 head + u32(0) + u32(0) + u32(0) + u32(0) + std::string(8, '\0') + u32(0x10000000) +
                                     std::string(150, '\0'),
                                 std::string("BINK\x01\x04", 6) + std::string(49, '\0'),
                                 std::string("BINK\0\x06", 6) + std::string(49, '\0')}) {
    put(path("bad.bink"), bad);
    EXPECT_EQ(load(path("bad.bink")), nullptr);
  }
  // A point beyond 0.99 x the largest float, or not a number, is refused.
  const size_t at = good.find(u32(QE_PointPrimitive));
  ASSERT_NE(at, std::string::npos);
  for (float x : {3.38e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    std::string far = good;
    std::memcpy(far.data() + at + 4, &x, 4);
    put(path("far.bink"), far);
    EXPECT_EQ(load(path("far.bink")), nullptr);
  }
  // Without "nofail" nothing; with it an empty ink for a newer version, and one line in the log.
  clearLog();
  _qeReference* newer = load(path("bad.bink"), "application/vnd.velinor.bink;nohist;nofail");
  ASSERT_NE(newer, nullptr) << message();
  EXPECT_EQ(logText(), "error: fail to read bink\n");
  ASSERT_TRUE(store(newer, path("newer.ink")));
  EXPECT_EQ(get(path("newer.ink")), "0\n");
  release(newer);
  // A cut file with "nofail" keeps the strokes read before the cut.
  put(path("cut.bink"), good.substr(0, good.size() - 30));
  _qeReference* partial = load(path("cut.bink"), "application/vnd.velinor.bink;nofail");
  ASSERT_NE(partial, nullptr) << message();
  // Every item is there, the point last among them: the text codec refuses it for that.
  clearLog();
  EXPECT_FALSE(store(partial, path("partial.ink")));
  EXPECT_EQ(logText(), "error: Ink does not support Glyphs and Primitives serialization\n");
  release(partial);
  release(ink);
}

TEST_F(BinkCodecTest, ErasedPartsKeepTheirRawStroke) {
  _qeReference* ink = sampleInk();
  // The middle of the first stroke goes: two parts of it stay, and the raw stroke stays whole.
  const InkSegment middle{{QE_INK_START_INCLUSIVE, 0, 1, 0}, {QE_INK_END_INCLUSIVE, 0, 2, 0}};
  const QeInkSegmentParameters block{object(ink), &middle, 1, 0};
  _qeReference* cut = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
  ASSERT_NE(cut, nullptr) << message();
  ASSERT_EQ(api<QeZOrePrivApi>(QE_ZOrePriv)->erase(engine, ink, cut), 1) << message();
  release(cut);
  ASSERT_TRUE(store(ink, path("cut.bink"))) << message();
  _qeReference* back = load(path("cut.bink"));
  ASSERT_NE(back, nullptr) << message() << logText();
  ASSERT_TRUE(store(back, path("again.bink"))) << message();
  EXPECT_EQ(get(path("again.bink")), get(path("cut.bink")));
  // The erased part is in the file and not shown: the text form has the two parts as strokes.
  ASSERT_TRUE(store(back, path("back.jink"))) << message();
  EXPECT_NE(get(path("back.jink")).find("\"active-strokes\": \"[0:0,0:1[U]0:2,6:3$]\""), std::string::npos)
      << get(path("back.jink"));
  release(back);
  release(ink);
}

// Empty slots, transform runs and a tag whose ranges lie beyond the ink.
TEST_F(BinkCodecTest, SlotsRunsAndRepairedTags) {
  put(path("in.jink"), R"J({
"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
"items": [
{"format": 0, "X": [0, 1, 2, 3], "Y": [0, 0.5, 1, 1.5]},
null,
{"format": 0, "X": [10, 11, 12, 13], "Y": [5, 5, 5, 5]}
],
"active-strokes": "[0:0,0:3$]U[2:1,2:3$]",
"transforms": [{"segment": "[0:0,0:3$]", "transform": "matrix(2, 0, 0, 0, 2, 0)"},
               {"segment": "[2:1,2:3$]", "transform": "matrix(1, 0, 5, 0, 1, 0)"}],
"tags": [{"name": "word", "segment": "[2:1,2:3$]", "id": 4}]
})J");
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("ink.bink"))) << message();
  _qeReference* back = load(path("ink.bink"));
  ASSERT_NE(back, nullptr) << error() << message() << logText();
  ASSERT_TRUE(store(ink, path("a.jink"))) << message();
  ASSERT_TRUE(store(back, path("b.jink"))) << message();
  const std::string text = get(path("b.jink"));
  EXPECT_EQ(text, get(path("a.jink")));
  EXPECT_NE(text.find("},\n    null,\n    {"), std::string::npos) << text;
  EXPECT_NE(text.find("\"matrix(2, 0, 0, 0, 2, 0)\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"matrix(1, 0, 5, 0, 1, 0)\""), std::string::npos) << text;
  release(back);
  // The tag's ranges moved to a stroke the ink does not have: cut to the active strokes, with one line.
  std::string bytes = get(path("ink.bink"));
  const std::string name = u32(4) + "word" + u32(1);
  const size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  for (size_t k : {4u, 12u}) bytes[at + name.size() + k] = 9;  // the from and to strokes
  put(path("far.bink"), bytes);
  clearLog();
  _qeReference* repaired = load(path("far.bink"));
  ASSERT_NE(repaired, nullptr) << message() << logText();
  EXPECT_EQ(logText(), "corruption type 0.2: found tag intervals that require restriction to active strokes range\n");
  release(repaired);
  release(ink);
}

// An origin chunk with intervals and records reads (its data is not kept); a record without key fails.
TEST_F(BinkCodecTest, OriginChunksAreReadThrough) {
  const std::string range(16, '\0'), matrix(48, '\0');
  const std::string head = std::string("BINK\0\x04", 6) + std::string(1, '\0') + u32(0) + u32(0) + u32(0) + u32(0) +
                           std::string(8, '\0') + u32(0);
  const std::string body = u32(1) + range + u32(2) + u32(1) + range + std::string(1, '\1') + matrix + u32(1) + range +
                           std::string(1, '\0');
  put(path("origin.bink"), head + u32(0xFE00) + u32(0) + u32(static_cast<uint32_t>(body.size())) + body);
  _qeReference* ink = load(path("origin.bink"));
  EXPECT_NE(ink, nullptr) << message() << logText();
  release(ink);
  const std::string keyless = u32(0) + u32(1) + u32(0) + std::string(1, '\0');
  put(path("keyless.bink"), head + u32(0xFE00) + u32(0) + u32(static_cast<uint32_t>(keyless.size())) + keyless);
  EXPECT_EQ(load(path("keyless.bink")), nullptr);
}

// Runs R1, R2 in the file: R2 is applied first, then R1.
TEST_F(BinkCodecTest, TransformRunsApplyLastFirst) {
  put(path("in.jink"), R"J({
"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
"items": [{"X": [0, 1], "Y": [0, 1]}],
"active-strokes": "[0:0,0:1$]",
"transforms": [{"segment": "[0:0,0:1$]", "transform": "matrix(1, 0, 5, 0, 1, 0)"}]})J");
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("one.bink"))) << message();
  release(ink);
  std::string bytes = get(path("one.bink"));
  const double translate[6] = {1, 0, 5, 0, 1, 0}, scale[6] = {2, 0, 0, 0, 2, 0};
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(translate), sizeof translate));
  ASSERT_NE(at, std::string::npos);
  const size_t run = at - 20;  // the range count and its one range
  ASSERT_EQ(bytes.substr(run, 4), u32(1));
  bytes.insert(run, bytes.substr(run, 20) + std::string(reinterpret_cast<const char*>(scale), sizeof scale));
  put(path("two.bink"), bytes);
  _qeReference* back = load(path("two.bink"));
  ASSERT_NE(back, nullptr) << message() << logText();
  ASSERT_TRUE(store(back, path("two.jink"))) << message();
  EXPECT_NE(get(path("two.jink")).find("\"matrix(2, 0, 10, 0, 2, 0)\""), std::string::npos) << get(path("two.jink"));
  release(back);
}

// Every allocation of a read fails once in turn: the read fails cleanly, leaving nothing behind.
TEST_F(BinkCodecTest, EveryFailedAllocationFailsTheRead) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("walk.bink"))) << message();
  release(ink);
  _qeReference* back = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { back = nullptr; }, [&] { return (back = load(path("walk.bink"))) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok) << message();
        else EXPECT_FALSE(ok) << failAt;
        release(back);
      });
  qeAllocSeamDisarm();
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

// The same over a file with an empty slot, transform runs, tags and an erased part.
TEST_F(BinkCodecTest, EveryFailedAllocationFailsTheReadOfRunsAndSlots) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  put(path("in.jink"), R"J({
"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
"items": [{"X": [0, 1, 2, 3], "Y": [0, 0.5, 1, 1.5]}, null, {"X": [10, 11, 12, 13], "Y": [5, 5, 5, 5]}],
"active-strokes": "[0:1,0:3$]U[2:0,2:3$]",
"transforms": [{"segment": "[0:1,0:3$]", "transform": "matrix(2, 0, 0, 0, 2, 0)"},
               {"segment": "[2:0,2:3$]", "transform": "matrix(1, 0, 5, 0, 1, 0)"}],
"tags": [{"name": "word", "segment": "[2:1,2:3$]", "id": 4}]})J");
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("walk.bink"))) << message();
  ASSERT_TRUE(store(ink, path("clean.jink"))) << message();
  release(ink);
  _qeReference* back = nullptr;
  std::vector<std::pair<uint64_t, _qeReference*>> survived;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { back = nullptr; }, [&] { return (back = load(path("walk.bink"))) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok) << message();
        }
        // A failed allocation that only trims a list may pass: the ink must then be the same.
        if (ok && failAt) survived.emplace_back(failAt, back);
        else release(back);
      });
  qeAllocSeamDisarm();
  for (auto& [failAt, survivor] : survived) {
    ASSERT_TRUE(store(survivor, path("survived.jink"))) << failAt;
    EXPECT_EQ(get(path("survived.jink")), get(path("clean.jink"))) << failAt;
    release(survivor);
  }
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  EXPECT_LT(survived.size(), walk.allocations / 4);
}

// The same for a store, and the file that was there stays whole.
TEST_F(BinkCodecTest, EveryFailedAllocationFailsTheStore) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("walk.bink"), "application/vnd.velinor.bink;encoding=z")) << message();
  const std::string before = get(path("walk.bink"));
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return store(ink, path("walk.bink"), "application/vnd.velinor.bink;encoding=z"); },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok) << message();
        else EXPECT_FALSE(ok) << failAt;
        if (!ok) {
          EXPECT_EQ(get(path("walk.bink")), before) << failAt;
        }
      });
  qeAllocSeamDisarm();
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  release(ink);
}

TEST_F(BinkCodecTest, AGlyphWithAnUnusableCornerReadsAsZero) {
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("glyph.bink"))) << message();
  std::string bytes = get(path("glyph.bink"));
  const size_t at = bytes.find(u32(QE_Glyph));
  ASSERT_NE(at, std::string::npos);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(bytes.data() + at + 4, &nan, 4);
  put(path("glyph.bink"), bytes);
  clearLog();
  _qeReference* back = load(path("glyph.bink"));
  ASSERT_NE(back, nullptr) << message();
  EXPECT_EQ(logText(), "corruption type 0.4: found glyph with invalid geometry\n");
  release(back);
  release(ink);
}

TEST_F(BinkCodecTest, AFailedStoreLeavesTheOldFile) {
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("kept.bink"))) << message();
  const std::string before = get(path("kept.bink"));
  // A format of no ink is no ink: refused, and the file stays.
  _qeReference* format = makeFormat({"X", "Y"});
  EXPECT_FALSE(store(format, path("kept.bink")));
  EXPECT_EQ(get(path("kept.bink")), before);
  release(format);
  release(ink);
}

}  // namespace
}  // namespace inktest

namespace inktest {
namespace {

struct CompactCase {
  const char* name;
  std::vector<float> x;
  std::vector<int64_t> t;  // microseconds
  float f;
  bool compact;
};

class CompactStrokeTest : public CodecFileTest {
 protected:
  _qeReference* inkOf(const CompactCase& c) {
    _qeReference* ink = qeCreateObject(engine, QE_Ink);
    _qeReference* format = makeFormat({"X", "Y", "F", "T"});
    _qeReference* builder = makeBuilder(format);
    const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    for (size_t i = 0; i < c.x.size(); ++i)
      EXPECT_TRUE(builders->addSampleXYFT(engine, builder, c.x[i], c.x[i] / 2, c.f, 1000000000 + c.t[i])) << message();
    _qeReference* stroke = builders->createStroke(engine, builder);
    EXPECT_TRUE(api<QeZOrePrivApi>(QE_ZOrePriv)->addStroke(engine, ink, stroke)) << message();
    release(stroke);
    release(builder);
    release(format);
    return ink;
  }
};

TEST_F(CompactStrokeTest, StrokesThatFitAreFiveBytesASample) {
  const std::vector<int64_t> regular{0, 5000, 10000, 15000, 20000, 25000};
  const CompactCase cases[] = {
      {"regular", {0, 1, 2, 3, 4, 5}, regular, 0.5f, true},
      {"five samples", {0, 1, 2, 3, 4}, {0, 5000, 10000, 15000, 20000}, 0.5f, false},
      {"a step of 101 ms", {0, 1, 2, 3, 4, 5}, {0, 5000, 10000, 111000, 116000, 121000}, 0.5f, false},
      {"time going back", {0, 1, 2, 3, 4, 5}, {0, 5000, 4000, 15000, 20000, 25000}, 0.5f, false},
      {"an X step of 65.536", {0, 65.536f, 66, 67, 68, 69}, regular, 0.5f, false},
      {"an X step of 65.534", {0, 65.534f, 66, 67, 68, 69}, regular, 0.5f, true},
      {"F above 1", {0, 1, 2, 3, 4, 5}, regular, 1.5f, false},
      {"F of 1", {0, 1, 2, 3, 4, 5}, regular, 1.0f, true},
  };
  for (const CompactCase& c : cases) {
    SCOPED_TRACE(c.name);
    _qeReference* ink = inkOf(c);
    ASSERT_TRUE(store(ink, path("plain.bink"))) << message();
    ASSERT_TRUE(store(ink, path("z.bink"), "application/vnd.velinor.bink;encoding=z")) << message();
    const size_t n = c.x.size(), plain = get(path("plain.bink")).size(), z = get(path("z.bink")).size();
    EXPECT_EQ(z, c.compact ? plain - 16 * n + 5 * n + 10 : plain);
    _qeReference* back = load(path("z.bink"));
    ASSERT_NE(back, nullptr) << message() << logText();
    void* item = object<ink::Ink>(back)->items[0].item;
    const ink::StrokeImpl& s = ink::itemMethods(item)->stroke;
    ASSERT_EQ(s.getSampleCount(context, item), n);
    std::vector<float> x(n), f(n);
    std::vector<int32_t> t(n);
    ASSERT_TRUE(s.getValuesAsFloat(context, item, 0, 0, static_cast<uint32_t>(n), x.data(), sizeof(float)));
    ASSERT_TRUE(s.getValuesAsFloat(context, item, 2, 0, static_cast<uint32_t>(n), f.data(), sizeof(float)));
    ASSERT_TRUE(s.getValuesAsInt32(context, item, 3, 0, static_cast<uint32_t>(n), t.data(), sizeof(int32_t)));
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i], c.x[i], c.compact ? 0.002 : 0);
      EXPECT_EQ(t[i] - t[0], c.t[i] - c.t[0]);
      EXPECT_FLOAT_EQ(f[i], c.compact && c.f == 0.5f ? 128 / 255.0f : c.f);
    }
    release(back);
    release(ink);
  }
}


TEST_F(CompactStrokeTest, ACompactRecordWithoutPeriodIsRefused) {
  const CompactCase regular{"regular", {0, 1, 2, 3, 4, 5}, {0, 5000, 10000, 15000, 20000, 25000}, 0.5f, true};
  _qeReference* ink = inkOf(regular);
  ASSERT_TRUE(store(ink, path("z.bink"), "application/vnd.velinor.bink;encoding=z")) << message();
  std::string bytes = get(path("z.bink"));
  const size_t record = bytes.find(u32(0x80000000u));
  ASSERT_NE(record, std::string::npos);
  _qeReference* whole = load(path("z.bink"));
  EXPECT_NE(whole, nullptr) << message();
  release(whole);
  bytes[record + 20] = bytes[record + 21] = 0;  // the sample period
  put(path("z.bink"), bytes);
  EXPECT_EQ(load(path("z.bink")), nullptr);
  release(ink);
}

}  // namespace
}  // namespace inktest
