// The JSON ink codec through the real core's media manager, on real files.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec_fixture.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "codecs/codecs.h"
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

// Everything a page holds, through every codec: binary and JSON exact, compact within its quantisation.
TEST_F(JinkCodecTest, APageComesBackThroughEveryCodec) {
  put(path("page.jink"), R"J({
"metadata": {"k": [1, 2.5, "x", null, true]},
"formats": [
{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]},
{"channels": [{"name": "X", "type": "float32", "unit": "mm"}, {"name": "Y", "type": "float32", "unit": "mm"},
  {"name": "T", "type": "int32"}, {"name": "F", "type": "float32"}], "sample-rate": 100, "uniform-sampling": true}],
"items": [
{"format": 1, "timestamp": "2020-01-01T00:00:00Z", "X": [0, 1, 2, 3], "Y": [0, 0.5, 1, 1.5], "T": [0, 10, 20, 30],
 "F": [0.25, 0.5, 0.75, 1]},
null,
{"format": 0, "X": [5, 6, 7], "Y": [1, 1, 1]},
{"format": 0, "item-type": "glyph", "timestamp": "2020-01-01T00:00:01Z", "parallelogram": [1, 2, 4, 0, 0, 5],
 "lines": [1, 2], "slices": [0, 1, 0, 1], "mapping": "[0:0,0:3$]", "alternates": [{"label": "a", "probability": 0.5}]},
{"format": 0, "item-type": "arc", "decoration": [1, 2], "cx": 1, "cy": 2, "rx": 3, "ry": 4, "phi": 0,
 "startAngle": 0, "sweepAngle": 1, "mapping": "[2:0,2:2$]"},
{"format": 0, "item-type": "line", "p1": [1, 2], "p2": [3, 4]},
{"format": 0, "item-type": "point", "p": [1, 2]}
],
"active-strokes": "[0:1,0:3$]U[2:0,6:0$]",
"transforms": [{"segment": "[0:1,0:3$]", "transform": "matrix(1, 0, 5, 0, 1, 0)"},
               {"segment": "[2:0,2:2$]", "transform": "matrix(2, 0, 0, 0, 2, 0)"}],
"tags": [{"name": "word", "segment": "[0:1,0:3$]", "data": {"a": 1}, "category": 2, "id": 3},
         {"name": "line", "segment": "[2:0,2:2$]", "id": 5}],
"new-tag-id": 9
})J");
  _qeReference* ink = load(path("page.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("first.jink"))) << message();
  const std::string first = get(path("first.jink"));
  for (const char* type : {"application/vnd.velinor.bink", "application/vnd.velinor.razuvor"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(store(ink, path("page.out"), type)) << message() << logText();
    _qeReference* back = load(path("page.out"), type);
    ASSERT_NE(back, nullptr) << message() << logText();
    ASSERT_TRUE(store(back, path("again.jink"))) << message();
    EXPECT_EQ(get(path("again.jink")), first);
    release(back);
  }
  // Compact: the same page, the strokes' values within their steps.
  ASSERT_TRUE(store(ink, path("page.z"), "application/vnd.velinor.bink;encoding=z")) << message();
  _qeReference* packed = load(path("page.z"), "application/vnd.velinor.bink");
  ASSERT_NE(packed, nullptr) << message() << logText();
  ASSERT_TRUE(store(packed, path("packed.jink"))) << message();
  const std::string again = get(path("packed.jink"));
  for (const char* piece : {"\"metadata\": {\"k\":[1,2.5,\"x\",null,true]}", "    null,\n",
                            "\"active-strokes\": \"[0:1,0:3$]U[2:0,6:0$]\"", "\"new-tag-id\": 9",
                            "\"matrix(2, 0, 0, 0, 2, 0)\"", "\"item-type\": \"point\""})
    EXPECT_NE(again.find(piece), std::string::npos) << piece << "\n" << again;
  release(packed);
  // The plain text keeps strokes only: it refuses a page with a glyph.
  EXPECT_FALSE(store(ink, path("page.ink")));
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

// A generic value deeper than one page of the value stack (341 nodes) comes back whole.
TEST_F(JinkCodecTest, DeepMetadataComesBack) {
  std::string deep;
  for (int k = 0; k < 250; ++k) deep += "{\"k\":[";
  deep += "1";
  for (int k = 0; k < 250; ++k) deep += "]}";
  put(path("deep.jink"), "{\"metadata\": " + deep + "}");
  _qeReference* ink = load(path("deep.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("out.jink"))) << message();
  EXPECT_EQ(get(path("out.jink")), "{\n  \"metadata\": " + deep + "\n}\n");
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

// One item alone: written with its format inline, read back by the type's item reader; an array is refused.
TEST_F(JinkCodecTest, OneItemAloneCarriesItsFormat) {
  const QeServiceDirectory* s = qeServices(context);
  const auto* functions = static_cast<const ink::RazuvorFunctions*>(s->types->getFunctionTable(context, QE_RazuvorCodec));
  ASSERT_NE(functions, nullptr);
  const std::string stroke = R"J({"format": {"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]},
      "X": [1, 2], "Y": [3, 4]})J";
  const QeCodecInput input{"item", reinterpret_cast<const unsigned char*>(stroke.data()),
                           static_cast<uint32_t>(stroke.size()), 0, nullptr};
  void* item = functions->readItem(context, &input);
  ASSERT_NE(item, nullptr) << message();
  clearLog();
  void* formatter = s->references->resolveReference(context, log);
  EXPECT_EQ(functions->writeObject(context, item, formatter), 1);
  EXPECT_EQ(logText(), "{\n  \"format\": {\n    \"channels\": [\n      {\n        \"name\": \"X\",\n        \"type\": "
                       "\"float32\"\n      },\n      {\n        \"name\": \"Y\",\n        \"type\": \"float32\"\n      "
                       "}\n    ]\n  },\n  \"X\": [ 1, 2 ],\n  \"Y\": [ 3, 4 ]\n}");
  s->holds->releaseObject(context, item);
  const std::string inArray = "[" + stroke + "]";
  const QeCodecInput array{"item", reinterpret_cast<const unsigned char*>(inArray.data()),
                           static_cast<uint32_t>(inArray.size()), 0, nullptr};
  EXPECT_EQ(functions->readItem(context, &array), nullptr);
}

// The reading context: made bare or from its block (no other size); its table sets and answers its fields.
TEST_F(JinkCodecTest, TheReadingContextTakesOnlyItsBlock) {
  const QeRazuvorReadContextParameters block{nullptr, "name"};
  _qeReference* bare = qeCreateObject(engine, QE_RazuvorHandler);
  EXPECT_NE(bare, nullptr) << message();
  release(bare);
  _qeReference* made = qeCreateObjectEx(engine, QE_RazuvorHandler, &block, sizeof block);
  ASSERT_NE(made, nullptr) << message();
  const unsigned char wrong[sizeof block + 4] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_RazuvorHandler, wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  const QeServiceDirectory* s = qeServices(context);
  const auto* functions =
      static_cast<const QeRazuvorReadContextFunctions*>(s->types->getFunctionTable(context, QE_RazuvorHandler));
  ASSERT_NE(functions, nullptr);
  void* handler = s->references->resolveReference(context, made);
  functions->setState(context, handler, 20);
  functions->setSourceName(context, handler, "other");
  EXPECT_EQ(functions->getResult(context, handler), nullptr);
  release(made);
}

// The keyword recogniser: longest keyword, else one byte; line feeds skipped, a tab to the next column 8k+1.
TEST_F(JinkCodecTest, TheKeywordRecogniserCountsLinesAndColumns) {
  const QeServiceDirectory* s = qeServices(context);
  void* reader = s->holds->retainObject(context, s->types->createObject(context, QE_RazuvorReader));
  ASSERT_NE(reader, nullptr) << message();
  const auto* m = *static_cast<const QeLexerMethods* const*>(reader);
  const auto* lexer = static_cast<const QeLexer*>(reader);
  struct Case {
    const char* text;
    std::vector<int32_t> kinds;
  };
  for (const Case& c : std::vector<Case>{{"p1", {41, 0}},
                                         {"p", {40, 0}},
                                         {"\nphi\n", {47, 0}},
                                         {"X", {56, 0}},
                                         {"phiX", {47, 56, 0}},
                                         {"startAngles", {48, 56, 0}},
                                         {"", {0}}}) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(m->setInputText(context, reader, c.text));
    for (int32_t kind : c.kinds) EXPECT_EQ(m->nextToken(context, reader), kind);
  }
  // A tab is a byte of its own (a one-byte name): the next token starts at column 9.
  ASSERT_TRUE(m->setInputBytes(context, reader, "\n\tid", 4));
  EXPECT_EQ(m->nextToken(context, reader), 56);
  EXPECT_EQ(m->nextToken(context, reader), 53);
  EXPECT_EQ(lexer->token.startLine, 2);
  EXPECT_EQ(lexer->token.startColumn, 9);
  EXPECT_EQ(lexer->token.endColumn, 11);
  EXPECT_EQ(std::string(lexer->token.text, lexer->token.length), "id");
  s->holds->releaseObject(context, reader);
}

// "%vp" prints an ink type as JSON ink text; a format's text reads back through parseStrokeFormat and the
// stroke builder's text block.
TEST_F(JinkCodecTest, PrintedFormatsReadBack) {
  const auto* printer = api<QeIPrintFormatter>(QE_IPrintFormatter);
  const auto* builders = api<QeZOreStrokeFormatBuilderApi>(QE_ZOreStrokeFormatBuilder);
  const auto* formats = api<QeZOreStrokeFormatApi>(QE_ZOreStrokeFormat);
  _qeReference* format = makeFormat({"X", "Y", "T", "F"}, {{"X", "mm"}, {"Y", "mm"}});
  ASSERT_NE(format, nullptr) << message();
  ASSERT_TRUE(printer->print(engine, log, "%vp", format)) << message();
  const std::string printed = logText();
  EXPECT_EQ(printed.substr(0, 18), "{\n  \"channels\": [\n") << printed;
  const _qeString source = {printed.data(), static_cast<int32_t>(printed.size())};
  _qeReference* parsed = builders->parseStrokeFormat(engine, nullptr, &source);
  ASSERT_NE(parsed, nullptr) << message() << printed;
  EXPECT_EQ(formats->getChannelCount(engine, parsed), 4);
  clearLog();
  ASSERT_TRUE(printer->print(engine, log, "%vp", parsed)) << message();
  EXPECT_EQ(logText(), printed);
  // The builder's 12-byte text block reads the same text.
  const QeInkStrokeBuilderTextParameters block{nullptr, printed.data(), static_cast<int32_t>(printed.size())};
  _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block);
  EXPECT_NE(builder, nullptr) << message();
  release(builder);
  // Text that is no single format is refused.
  for (const char* bad : {"", "{}", "[]", "{\"channels\": [{\"name\": \"X\", \"type\": \"bool\"}]}", "{\"channels\": ["}) {
    const _qeString wrong = {bad, static_cast<int32_t>(std::strlen(bad))};
    EXPECT_EQ(builders->parseStrokeFormat(engine, nullptr, &wrong), nullptr) << bad;
    EXPECT_NE(error(), 0) << bad;
  }
  // A segment prints its interval text.
  _qeReference* ink = sampleInk();
  const InkSegment part{{QE_INK_START_INCLUSIVE, 0, 1, 1}, {QE_INK_END_INCLUSIVE, 0, 2, 1}};
  const QeInkSegmentParameters segmentBlock{object(ink), &part, 1, 0};
  _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &segmentBlock, sizeof segmentBlock);
  ASSERT_NE(segment, nullptr) << message();
  clearLog();
  ASSERT_TRUE(printer->print(engine, log, "<%vp>", segment)) << message();
  EXPECT_EQ(logText(), "<[1:1,1:2]>");
  release(segment);
  release(parsed);
  release(format);
  release(ink);
}

// Shown strokes with transforms A, A, none, B: two entries, the first over the first two strokes.
TEST_F(JinkCodecTest, StrokesSharingATransformMakeOneEntry) {
  put(path("in.jink"), R"J({
"formats": [{"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]}],
"items": [{"X": [0, 1], "Y": [0, 1]}, {"X": [2, 3], "Y": [2, 3]}, {"X": [4, 5], "Y": [4, 5]}, {"X": [6, 7], "Y": [6, 7]}],
"active-strokes": "[0:0,3:1$]",
"transforms": [{"segment": "[0:0,0:1$]", "transform": "matrix(1, 0, 2, 0, 1, 0)"},
               {"segment": "[1:0,1:1$]", "transform": "matrix(1, 0, 2, 0, 1, 0)"},
               {"segment": "[3:0,3:1$]", "transform": "matrix(1, 0, 0, 0, 1, 7)"}]})J");
  _qeReference* ink = load(path("in.jink"));
  ASSERT_NE(ink, nullptr) << message() << logText();
  ASSERT_TRUE(store(ink, path("out.jink"))) << message();
  const std::string out = get(path("out.jink"));
  EXPECT_NE(out.find(R"J("transforms": [
    {"segment": "[0:0,1:1$]", "transform": "matrix(1, 0, 2, 0, 1, 0)"},
    {"segment": "[3:0,3:1$]", "transform": "matrix(1, 0, 0, 0, 1, 7)"}
  ])J"), std::string::npos) << out;
  release(ink);
}

// Every allocation of a store fails once in turn: the store fails and the old file stays.
TEST_F(JinkCodecTest, EveryFailedAllocationFailsTheStore) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  _qeReference* ink = sampleInk();
  ASSERT_TRUE(store(ink, path("walk.jink"))) << message();
  const std::string before = get(path("walk.jink"));
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return store(ink, path("walk.jink")); },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok) << message();
        } else {
          EXPECT_FALSE(ok) << failAt;
        }
        EXPECT_EQ(get(path("walk.jink")), before) << failAt;
      });
  qeAllocSeamDisarm();
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  release(ink);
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
