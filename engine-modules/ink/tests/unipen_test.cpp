// UNIPEN ink: the lexer's tokens and positions, the parser and its stack, the reader's strokes, channels,
// segments and labels, and the writer, through the core's media manager on real files.
#include <cstdlib>

#include "codec_fixture.h"
#include "qe/alloc_walk.h"
#include "codecs/unipen/unipen.h"
#include "intervals.h"
#include "qe/json.h"

namespace inktest {
namespace {

using ink::unipen::Lexer;
using ink::unipen::LexerMethods;
using ink::unipen::ParserMethods;

class UnipenTest : public CodecFileTest {
 protected:
  void SetUp() override {
    CodecFileTest::SetUp();
    inks = api<QeZOrePrivApi>(QE_ZOrePriv);
    strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
    sets = api<QeZOreStrokeSetApi>(QE_ZOreStrokeSet);
    formats = api<QeZOreStrokeFormatApi>(QE_ZOreStrokeFormat);
    ASSERT_TRUE(inks && strokes && sets && formats);
  }
  // The tokens of a text: kind names.
  std::vector<std::string> tokens(const std::string& input) {
    auto* lexer = static_cast<Lexer*>(qeServices(context)->types->createObject(context, QE_UnipenLexer));
    EXPECT_NE(lexer, nullptr);
    qeServices(context)->holds->retainObject(context, lexer);
    const auto* methods = ink::methodsOf<LexerMethods>(lexer);
    methods->resetBuffer(context, lexer, input.data(), static_cast<uint32_t>(input.size()));
    std::vector<std::string> out;
    for (int32_t kind; (kind = methods->nextToken(context, lexer)) > 0;) out.push_back(kNames[kind]);
    qeServices(context)->holds->releaseObject(context, lexer);
    return out;
  }
  _qeReference* read(const std::string& bytes, const char* type = nullptr) {
    const std::string file = path("in.unp");
    put(file, bytes);
    clearLog();
    return load(file, type);
  }
  std::vector<std::string> channels(_qeReference* ink, int32_t stroke = 0) {
    std::vector<std::string> out;
    _qeReference* raw = inks->getRawStrokes(engine, ink);
    _qeReference* s = raw ? sets->getStrokeAt(engine, raw, stroke) : nullptr;
    _qeReference* format = s ? strokes->getFormat(engine, s) : nullptr;
    for (int32_t c = 0; format && c < formats->getChannelCount(engine, format); ++c) {
      char name[32] = {};
      _qeString n{name, sizeof name - 1};
      formats->getChannelNameAt(engine, format, c, nullptr, &n);
      out.emplace_back(name, static_cast<size_t>(n.byteCount));
    }
    release(format);
    release(s);
    release(raw);
    return out;
  }
  int32_t strokeCount(_qeReference* ink) {
    _qeReference* raw = inks->getRawStrokes(engine, ink);
    const int32_t n = raw ? sets->getStrokeCount(engine, raw) : -1;
    release(raw);
    return n;
  }
  std::string tagText(_qeReference* ink, const char* name) {
    QeInkTagQuery query{};
    query.tagId = -1;
    query.name = text(name);
    _qeReference* it = inks->tagLookup(engine, ink, &query);
    const auto* tags = api<QeZOreTagIteratorPrivApi>(QE_ZOreTagIteratorPriv);
    std::string out = "<none>";
    if (it && tags->isAtEnd(engine, it) == 0) {
      _qeReference* segment = tags->getSegment(engine, it);
      auto* s = object<ink::Segment>(segment);
      char* t = ink::formatIntervals(context, s->ranges, s->count);
      out = t;
      qeServices(context)->memory->freeMemory(context, t);
      release(segment);
    }
    release(it);
    return out;
  }
  std::string tagLabel(_qeReference* ink, const char* name) {
    QeInkTagQuery query{};
    query.tagId = -1;
    query.name = text(name);
    _qeReference* it = inks->tagLookup(engine, ink, &query);
    const auto* tags = api<QeZOreTagIteratorPrivApi>(QE_ZOreTagIteratorPriv);
    std::string out = "<none>";
    if (it && tags->isAtEnd(engine, it) == 0) {
      _qeReference* data = tags->getData(engine, it);
      if (data) {
        char buffer[256] = {};
        _qeString s{buffer, sizeof buffer - 1};
        if (api<QeIJson>(QE_IJson)->getStringValue(engine, data, nullptr, &s))
          out.assign(buffer, static_cast<size_t>(s.byteCount));
        release(data);
      }
    }
    release(it);
    return out;
  }

  static constexpr const char* kNames[] = {
      "$",           "CMD_COMMENT", "CMD_RESERVE", "CMD_KEYWORD", "CMD_METADATA", "CMD_ENCODING", "WORD",
      "IDENTIFIER",  "CMD",         "X_PER_INCH",  "Y_PER_INCH",  "X_PER_MM",     "Y_PER_MM",     "PER_GRAM",
      "PER_SECOND",  "CMD_COORD",   "CMD_PEN_DOWN", "CMD_PEN_UP", "CMD_SEGMENT",  "TYPE_SPEC",    "KEYWORD",
      "INDEX",       "INTEGER",     "DECIMAL",     "FLOATING_POINT", "UNKNOWN",   "COMMA",        "COLON",
      "HYPHEN",      "INTERVALS",   "error"};
  const QeZOrePrivApi* inks = nullptr;
  const QeZOreStrokeApi* strokes = nullptr;
  const QeZOreStrokeSetApi* sets = nullptr;
  const QeZOreStrokeFormatApi* formats = nullptr;
};

TEST_F(UnipenTest, Tokens) {
  struct Case {
    const char* text;
    std::vector<std::string> kinds;
  } cases[] = {
      {"-3 3", {"INTEGER", "INDEX"}},
      {"3.0 .5 1e5 -3.5e+2", {"FLOATING_POINT", "FLOATING_POINT", "FLOATING_POINT", "FLOATING_POINT"}},
      {"1. 2.e3 1,2.5 12ab 0.5:3 1:2:3 1-2-3 1,,2", {"WORD", "WORD", "WORD", "WORD", "WORD", "WORD", "WORD", "WORD"}},
      {"0-3 1,4,7 2:5-4:10 2:5.5-2:9", {"INTERVALS", "INTERVALS", "INTERVALS", "INTERVALS"}},
      {"??a ?? x?", {"UNKNOWN", "UNKNOWN", "IDENTIFIER", "UNKNOWN", "UNKNOWN", "WORD"}},
      {"[R] [] [a b]", {"TYPE_SPEC", "WORD", "WORD", "WORD"}},
      {".PEN_DOWN .PEN_UP\n  .PEN_DOWN\n.COORDX\n.COORD:\n.FOO", {"CMD_PEN_DOWN", "KEYWORD", "KEYWORD", "CMD", "WORD", "CMD"}},
      {".COORD\r.PEN_DOWN\r\n.PEN_UP\n.SEGMENT", {"CMD_COORD", "CMD_PEN_DOWN", "CMD_PEN_UP", "CMD_SEGMENT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.kinds) << c.text;
}

TEST_F(UnipenTest, Positions) {
  auto* lexer = static_cast<Lexer*>(qeServices(context)->types->createObject(context, QE_UnipenLexer));
  ASSERT_NE(lexer, nullptr);
  qeServices(context)->holds->retainObject(context, lexer);
  const auto* methods = ink::methodsOf<LexerMethods>(lexer);
  const std::string input = "a\tb\r\nc\rd\ne";
  methods->resetBuffer(context, lexer, input.data(), static_cast<uint32_t>(input.size()));
  std::vector<std::pair<int, int>> at;
  while (methods->nextToken(context, lexer) > 0) at.emplace_back(lexer->token.startLine, lexer->token.startColumn);
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{1, 1}, {1, 9}, {2, 1}, {3, 1}, {4, 1}}));
  qeServices(context)->holds->releaseObject(context, lexer);
}

TEST_F(UnipenTest, SyntaxErrorsNameTheTokenAndWhatWasExpected) {
  EXPECT_EQ(read(""), nullptr);
  EXPECT_EQ(logText().rfind(path("in.unp") + ":1:1: error: unexpected token $ (\"\"), expected:\n", 0), 0u) << logText();
  EXPECT_NE(logText().find("  CMD_PEN_DOWN\n"), std::string::npos);
  EXPECT_EQ(read(".ENCODING 8\n"), nullptr);
  EXPECT_NE(logText().find(":1:11: error: unexpected token INDEX (\"8\"), expected:\n  WORD\n  IDENTIFIER\n"),
            std::string::npos)
      << logText();
  EXPECT_NE(logText().find("no ink read"), std::string::npos) << "a clear line after a failed load";
  _qeReference* ok = read(".ENCODING UTF-8\n.PEN_DOWN\n1 2\n");
  ASSERT_NE(ok, nullptr) << logText();
  release(ok);
  EXPECT_EQ(read(".X_POINTS_PER_INCH abc\n"), nullptr);
  EXPECT_NE(logText().find(":1:20: error: unexpected token IDENTIFIER (\"abc\")"), std::string::npos) << logText();
}

TEST_F(UnipenTest, TheStackStaysShallow) {
  std::string input = ".COORD X Y\n.PEN_DOWN\n";
  for (int k = 0; k < 5000; ++k) input += std::to_string(k) + " " + std::to_string(k) + "\n";
  for (int k = 0; k < 200; ++k) input += ".COMMENT c " + std::to_string(k) + "\n";
  auto* lexer = static_cast<Lexer*>(qeServices(context)->types->createObject(context, QE_UnipenLexer));
  void* parser = qeServices(context)->types->createObject(context, QE_UnipenParser);
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_TRUE(lexer && parser && ink);
  qeServices(context)->holds->retainObject(context, lexer);
  qeServices(context)->holds->retainObject(context, parser);
  const auto* lm = ink::methodsOf<LexerMethods>(lexer);
  const auto* pm = ink::methodsOf<ParserMethods>(parser);
  EXPECT_EQ(pm->stateCount(context, parser), 87);
  EXPECT_EQ(pm->ruleCount(context, parser), 70);
  EXPECT_EQ(pm->symbolCount(context, parser), 51);
  ASSERT_EQ(pm->setTarget(context, parser, object(ink), nullptr, "t", nullptr), 1);
  lm->resetBuffer(context, lexer, input.data(), static_cast<uint32_t>(input.size()));
  int32_t deepest = 0, answer = 0;
  for (;;) {
    const int32_t kind = lm->nextToken(context, lexer);
    answer = pm->feed(context, parser, &lexer->token);
    deepest = std::max(deepest, pm->depth(context, parser));
    if (kind == 0 || answer != 0) break;
  }
  EXPECT_EQ(answer, 1);
  EXPECT_LE(deepest, 8);
  EXPECT_EQ(strokeCount(ink), 1);
  qeServices(context)->holds->releaseObject(context, parser);
  qeServices(context)->holds->releaseObject(context, lexer);
  release(ink);
}

TEST_F(UnipenTest, ChannelsByValueCount) {
  struct Case {
    std::string body;
    std::vector<std::string> channels;
  } cases[] = {
      {".PEN_DOWN\n1 2\n3 4\n", {"X", "Y"}},
      {".PEN_DOWN\n1 2 10\n3 4 20\n", {"X", "Y", "T"}},
      {".PEN_DOWN\n1 2 5 10\n3 4 6 20\n", {"X", "Y", "F", "T"}},
      {".PEN_DOWN\n1 2 5 10 7\n3 4 6 20 8\n", {"X", "Y", "F", "T", "A1"}},
      {".COORD X Y P T\n.PEN_DOWN\n1 2 5 10\n3 4 6 20\n", {"X", "Y", "F", "T"}},
      {".COORD X Y T F\n.PEN_DOWN\n1 2 30 1\n3 4 20 2\n", {"X", "Y", "F", "T"}},
  };
  for (const Case& c : cases) {
    _qeReference* ink = read(c.body);
    ASSERT_NE(ink, nullptr) << c.body << logText();
    EXPECT_EQ(channels(ink), c.channels) << c.body;
    release(ink);
  }
}

TEST_F(UnipenTest, FallingTimeAndForce) {
  const std::string body = ".COORD X Y T F\n.PEN_DOWN\n1 2 30 9\n3 4 20 8\n";
  EXPECT_EQ(read(body), nullptr);
  EXPECT_NE(logText().find("could not find monotonously increasing force channel values to swap with time channel\n"),
            std::string::npos)
      << logText();
  _qeReference* lax = read(body, "application/vnd.velinor.unipen;lax");
  ASSERT_NE(lax, nullptr) << logText();
  EXPECT_EQ(channels(lax), (std::vector<std::string>{"X", "Y"}));
  release(lax);
  EXPECT_EQ(read(".PEN_DOWN\n1 2\n3\n"), nullptr);
  EXPECT_NE(logText().find("error: number of sample values differ between channels\n"), std::string::npos);
  std::string wide = ".PEN_DOWN\n";
  for (int k = 0; k < 70; ++k) wide += "1 ";
  EXPECT_EQ(read(wide + "\n"), nullptr);
  EXPECT_NE(logText().find("error: too many values on one line\n"), std::string::npos);
}

TEST_F(UnipenTest, SegmentsAndDelineations) {
  const std::string strokes4 = ".PEN_DOWN\n0 0\n1 1\n2 2\n3 3\n4 4\n.PEN_DOWN\n0 0\n1 1\n2 2\n3 3\n4 4\n"
                               ".PEN_DOWN\n0 0\n1 1\n.PEN_DOWN\n5 5\n6 6\n";
  _qeReference* kept = read(strokes4 + ".SEGMENT ? 3\n");
  ASSERT_NE(kept, nullptr) << logText();
  EXPECT_EQ(tagText(kept, "?"), "[3:0,3:1$]");
  ASSERT_TRUE(store(kept, path("kept.unp")));
  EXPECT_NE(get(path("kept.unp")).find(".PEN_DOWN\n5 5\n6 6\n.SEGMENT ? 0:0-0:1 ? ?\n"), std::string::npos) << get(path("kept.unp"));
  release(kept);

  for (const char* bad : {"2:5", "1:3-1", "3-1", "9", "1:2.5", "99999999999-1"}) {
    EXPECT_EQ(read(strokes4 + ".SEGMENT W " + bad + "\n"), nullptr) << bad;
    EXPECT_NE(logText().find("error: invalid delineation \"" + std::string(bad) + "\" for tag \"W\"\n"),
              std::string::npos)
        << bad << logText();
  }
  _qeReference* part = read(strokes4 + ".SEGMENT W 1:2.5-1:4\n");
  ASSERT_NE(part, nullptr) << logText();
  EXPECT_EQ(tagText(part, "W"), "[1:2.5,1:4$]");
  release(part);

  _qeReference* open = read(".SEGMENT S\n" + strokes4);
  ASSERT_NE(open, nullptr) << logText();
  EXPECT_EQ(tagText(open, "S"), "[0:0,3:1$]") << "an open tag takes the strokes that follow it";
  release(open);
}

TEST_F(UnipenTest, Labels) {
  const std::string stroke = ".PEN_DOWN\n0 0\n1 1\n";
  struct Case {
    std::string label;
    std::string text;
  } cases[] = {
      {"\"abc\"", "abc"},
      {"\"two\nlines\"", "two lines"},
      {"\"a\xC2\xB6" "b\"", "a\nb"},
      {"\"caf\xE9\"", "caf\xC3\xA9"},
      {"\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    _qeReference* ink = read(stroke + ".SEGMENT WORD 0 OK " + c.label + "\n");
    ASSERT_NE(ink, nullptr) << c.label << logText();
    EXPECT_EQ(tagLabel(ink, "WORD"), c.text) << c.label;
    release(ink);
  }
  EXPECT_EQ(read(stroke + ".SEGMENT WORD 0 OK abc\n"), nullptr);
  EXPECT_NE(logText().find("invalid label abc starting at line 4\n"), std::string::npos) << logText();
  _qeReference* none = read(stroke + ".SEGMENT WORD 0 OK ?\n");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(tagLabel(none, "WORD"), "<none>");
  release(none);
}

TEST_F(UnipenTest, WriterOutput) {
  _qeReference* ink = read(".COORD X Y\n.PEN_DOWN\n1.5 2\n3 -4\n");
  ASSERT_NE(ink, nullptr) << logText();
  const std::string out = path("out.unp");
  ASSERT_TRUE(store(ink, out)) << logText();
  EXPECT_EQ(get(out), ".ENCODING UTF-8\n.COORD X Y\n.PEN_DOWN\n1.5 2\n3 -4\n");
  release(ink);

  _qeReference* tagged = read(".PEN_DOWN\n0 0\n1 1\n.PEN_DOWN\n0 0\n1 1\n.PEN_DOWN\n0 0\n1 1\n"
                              ".PEN_DOWN\n0 0\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n8 8\n9 9\n"
                              ".SEGMENT A 0-2\n.SEGMENT B 3 ? \"x\ny\"\n.SEGMENT C 3:3-3:7.5\n"
                              ".SEGMENT D 0 ? \"p\xC2\xB6q\"\n");
  ASSERT_NE(tagged, nullptr) << logText();
  ASSERT_TRUE(store(tagged, out)) << logText();
  const std::string written = get(out);
  EXPECT_NE(written.find(".SEGMENT A 0-2 ? ?\n"), std::string::npos) << written;
  EXPECT_NE(written.find(".SEGMENT B 3:0-3:9 ? \"x y\"\n"), std::string::npos) << written;
  EXPECT_NE(written.find(".SEGMENT C 3:3-3:7.5 ? ?\n"), std::string::npos) << written;
  _qeReference* again = load(out);
  ASSERT_NE(again, nullptr) << logText();
  EXPECT_EQ(strokeCount(again), 4);
  EXPECT_EQ(tagText(again, "C"), "[3:3,3:7.5]");
  EXPECT_EQ(tagLabel(again, "B"), "x y");
  EXPECT_EQ(tagLabel(again, "D"), "p\nq") << "a line feed goes out as C2 B6 and comes back";
  release(again);
  release(tagged);
}

TEST_F(UnipenTest, TimesAreWrittenInRoundedMilliseconds) {
  _qeReference* format = makeFormat({"X", "Y", "T"}, {{"T", "1/1000 ms"}});
  ASSERT_NE(format, nullptr) << message();
  _qeReference* builder = makeBuilder(format);
  const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
  for (int64_t t : {int64_t{-1500}, int64_t{1499}, int64_t{1500}}) builders->addSampleXYT(engine, builder, 1, 2, t);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_NE(stroke, nullptr) << message();
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_EQ(inks->addStroke(engine, ink, stroke), 1) << message();
  const std::string out = path("t.unp");
  ASSERT_TRUE(store(ink, out)) << logText();
  EXPECT_NE(get(out).find(".PEN_DOWN\n1 2 -1\n1 2 1\n1 2 2\n"), std::string::npos) << get(out);
  for (_qeReference* r : {ink, stroke, builder, format}) release(r);
}

TEST_F(UnipenTest, GlyphsAreRefusedAfterTheEncodingLine) {
  const QeGlyphAlternate alternate{"a", 1, 1.0f};
  QeGlyphStoredParameters block{};
  block.alternateCount = 1;
  block.alternates = &alternate;
  block.parallelogram = {0, 0, 1, 0, 0, 1};
  _qeReference* glyph = qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block);
  if (!glyph) GTEST_SKIP() << "no glyph of this form: " << message();
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_EQ(inks->addStroke(engine, ink, glyph), 1) << message();
  const std::string out = path("g.unp");
  EXPECT_FALSE(store(ink, out));
  EXPECT_EQ(get(out), "") << "a refused store leaves no file (the lines already printed are not saved)";
  EXPECT_NE(logText().find("error: Unipen does not support Glyphs and Primitives serialization\n"), std::string::npos);
  release(ink);
  release(glyph);
}

TEST_F(UnipenTest, WriteThenReadGivesTheStrokesBack) {
  std::string body = ".COORD X Y\n";
  for (int s = 0; s < 3; ++s) {
    body += ".PEN_DOWN\n";
    for (int i = 0; i < 5; ++i) body += std::to_string(s * 0.25 + i * 1.125) + " " + std::to_string(-i * 3.5) + "\n";
  }
  _qeReference* ink = read(body);
  ASSERT_NE(ink, nullptr) << logText();
  const std::string out = path("round.unp");
  ASSERT_TRUE(store(ink, out));
  _qeReference* back = load(out);
  ASSERT_NE(back, nullptr) << logText();
  const std::string second = path("round2.unp");
  ASSERT_TRUE(store(back, second));
  EXPECT_EQ(get(out), get(second));
  EXPECT_EQ(strokeCount(back), 3);
  release(back);
  release(ink);
}

TEST_F(UnipenTest, LeftoversAndMetadata) {
  _qeReference* ink = read(".METADATA {\"a\": 1}\n.FOO\n.DATA_SOURCE x y\n.PEN_DOWN\n1 2\n");
  ASSERT_NE(ink, nullptr) << logText();
  _qeReference* metadata = inks->getMetadata(engine, ink);
  EXPECT_NE(metadata, nullptr);
  release(metadata);
  const std::string out = path("meta.unp");
  ASSERT_TRUE(store(ink, out));
  EXPECT_EQ(get(out).rfind(".ENCODING UTF-8\n.METADATA\n{\"a\":1}\n", 0), 0u) << get(out);
  release(ink);
}

TEST_F(UnipenTest, EveryFailedAllocationFailsTheReadAndTheWrite) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const std::string file = path("walk.unp");
  put(file, ".COORD X Y T\n.X_POINTS_PER_MM 10\n.Y_POINTS_PER_MM 10\n.SEGMENT S\n.PEN_DOWN\n1 2 3\n4 5 6\n.PEN_DOWN\n7 8 9\n1 2 10\n"
            ".SEGMENT W 0:0.5-1:1 OK \"label\"\n.METADATA {\"k\": [1, 2]}\n.FOO bar\n.SEGMENT ? 0-1\n");
  _qeReference* ink = nullptr;
  const qe::AllocWalk read = qe::walkAllocations(
      [&] { ink = nullptr; },
      [&] { return (ink = load(file, nullptr, false)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok) << logText();
        }
        release(ink);
      });
  EXPECT_GT(read.allocations, 20u);
  EXPECT_EQ(read.failedRuns, read.allocations);
  _qeReference* source = load(file);
  ASSERT_NE(source, nullptr) << logText();
  const std::string out = path("walk_out.unp");
  const qe::AllocWalk write = qe::walkAllocations(
      [&] {}, [&] { return store(source, out); },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok) << logText();
        }
      });
  EXPECT_GT(write.allocations, 5u);
  EXPECT_EQ(write.failedRuns, write.allocations);
  qeAllocSeamDisarm();
  release(source);
}

TEST_F(UnipenTest, CutInputsParseOrFailCleanly) {
  const std::string file = ".COORD X Y T\n.X_POINTS_PER_MM 10\n.SEGMENT S\n.PEN_DOWN\n1 2 3\n4 5 6\n.PEN_UP\n"
                           ".SEGMENT W 0:0.5-0:1 OK \"l\"\n.METADATA {\"k\": [1, 2]}\n";
  for (size_t n = 0; n <= file.size(); ++n) {
    _qeReference* ink = read(file.substr(0, n));
    if (ink) release(ink);
  }
  const std::string big(1 << 20, 'a');
  for (const std::string& text : {".COMMENT " + big, ".PEN_DOWN\n" + big, ".SEGMENT W 0 ? \"" + big}) {
    _qeReference* ink = read(text);
    if (ink) release(ink);
  }
}

}  // namespace
}  // namespace inktest
