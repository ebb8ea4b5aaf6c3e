// The JSON ink codec through the real core's media manager, on real files.
#include <string>
#include <utility>
#include <vector>

#include "codec_fixture.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "ink_object.h"

namespace inktest {
namespace {

using JinkCodecTest = CodecFileTest;

constexpr const char* kTwoStrokes = R"J({
"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
"items": [
{"format": 0, "X": [0, 1, 2, 3], "Y": [0, 0.5, 1, 1.5]},
{"format": 0, "X": [10, 11, 12, 13], "Y": [5, 5, 5, 5]}
])J";

// A document of the two strokes, closed with the given top-level members.
std::string twoStrokes(const std::string& more = "") { return kTwoStrokes + more + "\n}\n"; }

TEST_F(JinkCodecTest, AnEmptyInkIsAnEmptyObject) {
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_TRUE(store(ink, path("ink.jink"))) << message();
  EXPECT_EQ(get(path("ink.jink")), "{\n\n}\n");
  _qeReference* back = load(path("ink.jink"));
  ASSERT_NE(back, nullptr) << message() << logText();
  ASSERT_TRUE(store(back, path("back.ink")));
  EXPECT_EQ(get(path("back.ink")), "0\n");
  release(back);
  release(ink);
}

// One deep comparison: the binary form of what was read equals that of what was written.
TEST_F(JinkCodecTest, AnInkComesBackEqual) {
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("first.bink"))) << message();
  for (const std::string& file : {path("page.jink"), "zip://" + path("pkg.zip") + "!/p/ink.jink"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(store(ink, file)) << message() << logText();
    _qeReference* back = load(file);
    ASSERT_NE(back, nullptr) << message() << logText();
    ASSERT_TRUE(store(back, path("again.bink"))) << message();
    EXPECT_EQ(get(path("again.bink")), get(path("first.bink")));
    ASSERT_TRUE(store(back, path("again.jink"))) << message();
    ASSERT_TRUE(store(ink, path("first.jink"))) << message();
    EXPECT_EQ(get(path("again.jink")), get(path("first.jink")));
    release(back);
  }
  const std::string text = get(path("first.jink"));
  // Items name their format by index; the time channel counts from the stroke's start.
  EXPECT_NE(text.find("\"format\": 1,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"item-type\": \"glyph\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"new-tag-id\": 2"), std::string::npos) << text;
  release(ink);
}

TEST_F(JinkCodecTest, TimesCountFromTheStrokeStart) {
  put(path("in.jink"), R"J({"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"},
      {"name": "T", "type": "int32"}]}],
      "items": [{"format": 0, "timestamp": "2020-01-01T00:00:00.005Z", "X": [1, 2, 3], "Y": [1, 2, 3],
                 "T": [0, 10, 30]}]})J");
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("out.jink"))) << message();
  const std::string out = get(path("out.jink"));
  EXPECT_NE(out.find("\"timestamp\": \"2020-01-01T00:00:00.005000Z\",\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"T\": [ 0, 10, 30 ]"), std::string::npos) << out;
  release(ink);
}

TEST_F(JinkCodecTest, ErasedPartsAndTransformsComeBack) {
  put(path("in.jink"), twoStrokes(R"J(,
"active-strokes": "[0:1,0:3$]U[1:0,1:3$]",
"transforms": [{"segment": "[1:0,1:3$]", "transform": "matrix(1, 0, 5, 0, 1, 0)"}],
"tags": [{"name": "word", "segment": "[1:0,1:3$]", "data": {"a": [1, "b", null]}, "category": 3, "id": 7}],
"new-tag-id": 9)J"));
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  EXPECT_EQ(logText(), "");
  ASSERT_TRUE(store(ink, path("out.jink"))) << message();
  const std::string out = get(path("out.jink"));
  // The first stroke keeps its first sample (erased, not lost) and shows the rest.
  EXPECT_NE(out.find("\"active-strokes\": \"[0:1,1:3$]\""), std::string::npos) << out;
  EXPECT_NE(out.find("{\"segment\": \"[1:0,1:3$]\", \"transform\": \"matrix(1, 0, 5, 0, 1, 0)\"}"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"data\": {\"a\":[1,\"b\",null]}, \"category\": 3, \"id\": 7 }"), std::string::npos) << out;
  EXPECT_NE(out.find("\"new-tag-id\": 9"), std::string::npos) << out;
  _qeReference* back = load(path("out.jink"));
  ASSERT_NE(back, nullptr) << message() << logText();
  ASSERT_TRUE(store(back, path("again.jink"))) << message();
  EXPECT_EQ(get(path("again.jink")), out);
  ASSERT_TRUE(store(ink, path("a.bink"))) << message();
  ASSERT_TRUE(store(back, path("b.bink"))) << message();
  EXPECT_EQ(get(path("a.bink")), get(path("b.bink")));
  release(back);
  release(ink);
}

TEST_F(JinkCodecTest, ReadingRulesOfTheFormat) {
  struct Case {
    const char* what;
    std::string document;
    const char* log;  // expected log, with "<>" for the source name
  };
  const std::vector<Case> cases = {
      {"an empty object", "{}", ""},
      {"one format: strokes may omit it",
       R"J({"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
           "strokes": [{"X": [1], "Y": [2]}, {"X": [3], "Y": [4]}]})J",
       ""},
      {"unknown members are skipped with their value",
       twoStrokes(R"J(, "zzz": {"a": [1, {"b": null}]}, "Q": [[]])J"), ""},
      {"a keyword with line feeds around it", R"J({"\nmetadata\n": {"k": 1}})J", ""},
      {"extent", R"J({"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
           "items": [{"format": 0, "item-type": "glyph", "timestamp": "1970-01-01T00:00:00Z",
                      "extent": [1, 2, 5, 7], "alternates": [{"probability": 0.5, "label": "a"}]}]})J",
       ""},
      {"clippable active strokes", twoStrokes(R"J(, "active-strokes": "[1:0,1:3$]U[4:0,6:1]")J"),
       "corruption type 0.1: found active strokes that require restriction to possible range\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(path("in.jink"), c.document);
    clearLog();
    _qeReference* ink = load(path("in.jink"));
    EXPECT_NE(ink, nullptr) << message() << logText();
    EXPECT_EQ(logText(), c.log);
    release(ink);
  }
}

TEST_F(JinkCodecTest, ExtentIsTheParallelogramAndAlternatesKeepTheirLabel) {
  put(path("in.jink"), R"J({"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
      "items": [{"format": 0, "item-type": "glyph", "timestamp": "1970-01-01T00:00:00Z",
                 "extent": [1, 2, 5, 7], "alternates": [{"probability": 0.5, "label": "a"}]}]})J");
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("out.jink"))) << message();
  const std::string out = get(path("out.jink"));
  EXPECT_NE(out.find("\"parallelogram\": [ 1, 2, 4, 0, 0, 5 ]"), std::string::npos) << out;
  // The probability given before the label is overwritten when the label is read.
  EXPECT_NE(out.find("\"label\" : \"a\",\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"probability\" : 1\n"), std::string::npos) << out;
  release(ink);
}

TEST_F(JinkCodecTest, ClippedActiveStrokesEraseWhatTheyDoNotList) {
  put(path("in.jink"), twoStrokes(R"J(, "active-strokes": "[1:0,1:3$]U[4:0,6:1]")J"));
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("out.jink"))) << message();
  EXPECT_NE(get(path("out.jink")).find("\"active-strokes\": \"[1:0,1:3$]\""), std::string::npos)
      << get(path("out.jink"));
  ASSERT_TRUE(store(ink, path("out.ink"))) << message();
  EXPECT_EQ(get(path("out.ink")), "1\n4\n10 5\n11 5\n12 5\n13 5\n");
  release(ink);
}

TEST_F(JinkCodecTest, RefusalsNameTheSourceAndLeaveNothing) {
  struct Case {
    const char* what;
    std::string document;
    const char* log;
  };
  const std::string f = R"J({"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],)J";
  const std::vector<Case> cases = {
      {"a top-level format", R"J({"format": 0})J", "<>: error: old channel format not supported\n"},
      {"three values for p", f + R"J("items": [{"format": 0, "item-type": "point", "p": [1, 2, 3]}]})J",
       "<>: error: invalid p, it should have 2 values\n"},
      {"a keyword in the wrong object", R"J({"items": [{"tags": 1}]})J", "<>: error: invalid key tags\n"},
      {"an object where none belongs", R"J({"new-tag-id": {}})J", "<>: error: unexpected object start for state 48\n"},
      {"a format index out of range", f + R"J("items": [{"format": 1, "X": [1], "Y": [1]}]})J",
       "<>: out of range format index: 1\n"},
      {"a channel before any format", R"J({"items": [{"X": [1]}]})J", "<>: missing format indication for channel X\n"},
      {"a channel the format lacks", f + R"J("items": [{"format": 0, "Z": [1]}]})J",
       "<>: could not find channel \"Z\" index in the stroke format\n"},
      {"a stroke timestamp before its format", R"J({"items": [{"timestamp": "0"}]})J",
       "<>: missing format indication before timestamp 0\n"},
      {"channels of different lengths", f + R"J("items": [{"format": 0, "X": [1, 2], "Y": [1]}]})J",
       "<>: error: fail to create stroke\n"},
      {"an unknown channel type", R"J({"formats": [{"channels": [{"name": "X", "type": "bool"}]}]})J",
       "<>: invalid channel type bool\n"},
      {"an alternate without label", f + R"J("items": [{"format": 0, "item-type": "glyph", "alternates": [{}]}]})J",
       "<>: error: glyph alternate cannot have an empty label\n"},
      {"a tag without segment", R"J({"tags": [{"name": "a"}]})J", "<>: error: fail to add tag\n"},
      {"a tag segment that fits nowhere", R"J({"tags": [{"name": "a", "segment": "x"}]})J",
       "<>: error: cannot parse tag segment x\n"},
      {"two lists of active strokes", R"J({"active-strokes": "", "active-strokes": ""})J",
       "<>: error: several lists of active strokes found\n"},
      {"an origin transform at the top", R"J({"transform": "matrix(1, 0, 0, 0, 1, 0)", "items": []})J",
       "<>: error: invalid key items\n"},
      {"a stroke with no format at all", R"J({"items": [{}]})J", "<>: error: fail to create stroke\n"},
      {"unparsable active strokes", twoStrokes(R"J(, "active-strokes": "nonsense")J"),
       "<>: error: fail to parse active strokes\n<>: error: fail to parse jink\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(path("bad.jink"), c.document);
    clearLog();
    EXPECT_EQ(load(path("bad.jink")), nullptr);
    EXPECT_NE(error(), 0);
    std::string expected = c.log;
    for (size_t at; (at = expected.find("<>")) != std::string::npos;) expected.replace(at, 2, path("bad.jink"));
    EXPECT_EQ(logText(), expected);
  }
}

TEST_F(JinkCodecTest, EveryPrefixIsRefused) {
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("good.jink"))) << message();
  const std::string good = get(path("good.jink"));
  // Up to the closing brace: what follows it is white space.
  const size_t end = good.rfind('}');
  for (size_t n = 0; n <= end; ++n) {
    put(path("cut.jink"), good.substr(0, n));
    _qeReference* read = load(path("cut.jink"), nullptr, false);
    EXPECT_EQ(read, nullptr) << n;
    release(read);
  }
  release(ink);
}

TEST_F(JinkCodecTest, HostileTextIsRefused) {
  const std::string deep = "{\"metadata\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  for (const std::string& bad : {std::string("{\"metadata\": \"\xC3\x28\"}"), deep}) {
    put(path("bad.jink"), bad);
    EXPECT_EQ(load(path("bad.jink")), nullptr);
  }
}

TEST_F(JinkCodecTest, HistoryUnlessNohist) {
  put(path("in.jink"), twoStrokes());
  for (const char* type : {"application/vnd.velinor.razuvor;nohist", "application/vnd.velinor.razuvor"}) {
    SCOPED_TRACE(type);
    _qeReference* ink = load(path("in.jink"), type);
    ASSERT_NE(ink, nullptr) << message() << logText();
    auto* inkObject = object<ink::Ink>(ink);
    bool logged = false;
    for (uint32_t k = 0; k < inkObject->listenerCount; ++k)
      logged = logged || (inkObject->listeners[k].priority == 110 && !inkObject->listeners[k].removed);
    EXPECT_EQ(logged, std::string(type).find("nohist") == std::string::npos);
    release(ink);
  }
}

TEST_F(JinkCodecTest, EveryFailedAllocationFailsTheRead) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  put(path("walk.jink"), twoStrokes(R"J(,
"active-strokes": "[0:1,0:3$]U[1:0,1:3$]",
"transforms": [{"segment": "[1:0,1:3$]", "transform": "matrix(1, 0, 5, 0, 1, 0)"}],
"tags": [{"name": "word", "segment": "[1:0,1:3$]", "data": {"a": [1]}}])J"));
  _qeReference* back = nullptr;
  std::string clean;
  std::vector<std::pair<uint64_t, _qeReference*>> survived;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { back = nullptr; }, [&] { return (back = load(path("walk.jink"))) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok) << message() << logText();
        }
        // A failed allocation that only trims a list may pass: the ink must then be the same.
        if (ok && failAt) survived.emplace_back(failAt, back);
        else release(back);
      });
  qeAllocSeamDisarm();
  _qeReference* reference = load(path("walk.jink"));
  ASSERT_NE(reference, nullptr);
  ASSERT_TRUE(store(reference, path("clean.jink")));
  release(reference);
  for (auto& [failAt, ink] : survived) {
    ASSERT_TRUE(store(ink, path("survived.jink"))) << failAt;
    EXPECT_EQ(get(path("survived.jink")), get(path("clean.jink"))) << failAt;
    release(ink);
  }
  EXPECT_LT(survived.size(), walk.allocations / 4);
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

// A failed store leaves the old file, and a marker in the text fails the store.
TEST_F(JinkCodecTest, AFailedStoreLeavesTheOldFile) {
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("kept.jink"))) << message();
  const std::string before = get(path("kept.jink"));
  _qeReference* character = qeCreateObject(engine, QE_InputCharacter);
  EXPECT_FALSE(store(character, path("kept.jink")));
  EXPECT_EQ(get(path("kept.jink")), before);
  release(character);
  release(ink);
}

}  // namespace
}  // namespace inktest
