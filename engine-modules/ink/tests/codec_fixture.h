// A test engine with the default media manager, a string log and a folder of its own for real files.
#pragma once

#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

#include "ink_engine.h"
#include "qe/codec.h"
#include "qe/fs.h"
#include "qe/io.h"

namespace inktest {

class CodecFileTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    char pattern[] = "/tmp/ink_codec_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(qeGetTypeProperty(engine, QE_MediaManager, QE_MEDIA_MANAGER_PROPERTY_DEFAULT, &manager,
                                  sizeof manager));
    const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
    log = qeCreateObjectEx(engine, QE_StringPrintFormatter, &block, sizeof block);
    ASSERT_NE(log, nullptr) << message();
  }
  void TearDown() override {
    release(log);
    release(manager);
    std::system(("rm -rf '" + folder + "'").c_str());
    InkEngineTest::TearDown();
  }

  const QeIMediaManager* media() const { return api<QeIMediaManager>(QE_IMediaManager); }
  std::string logText() const {
    return api<QeIStringPrintFormatter>(QE_IStringPrintFormatter)->toString(engine, log);
  }
  void clearLog() const { api<QeIStringPrintFormatter>(QE_IStringPrintFormatter)->clear(engine, log); }
  std::string path(const char* name) const { return folder + "/" + name; }
  void put(const std::string& file, const std::string& bytes) const {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string get(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  _qeReference* load(const std::string& file, const char* type = nullptr, bool withLog = true) const {
    const _qeString p = text(file.c_str()), t = text(type ? type : "");
    return media()->load(engine, manager, nullptr, &p, type ? &t : nullptr, withLog ? log : nullptr);
  }
  bool store(_qeReference* object, const std::string& file, const char* type = nullptr) const {
    const _qeString p = text(file.c_str()), t = text(type ? type : "");
    return media()->store(engine, manager, object, nullptr, &p, type ? &t : nullptr, log) != 0;
  }

  // Two formats (X,Y and X,Y,T,F with units), three strokes.
  _qeReference* sampleInk() {
    _qeReference* ink = qeCreateObject(engine, QE_Ink);
    const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
    const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    _qeReference* plain = makeFormat({"X", "Y"});
    _qeReference* timed = makeFormat({"X", "Y", "T", "F"}, {{"X", "mm"}, {"Y", "mm"}});
    EXPECT_NE(timed, nullptr) << message();
    _qeReference* xy = makeBuilder(plain);
    _qeReference* xytf = makeBuilder(timed);
    for (int s = 0; s < 3; ++s) {
      _qeReference* builder = s == 1 ? xytf : xy;
      for (int k = 0; k < 4 + s; ++k) {
        if (s == 1)
          builders->addSampleXYFT(engine, builder, 0.5f * k, -1.25f * k, 0.25f, 1000000 + 5000 * k);
        else
          builders->addSampleXY(engine, builder, 3.0f + k, 1e-3f * k);
      }
      _qeReference* stroke = builders->createStroke(engine, builder);
      builders->clear(engine, builder);
      EXPECT_NE(stroke, nullptr) << message();
      EXPECT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
      release(stroke);
    }
    const QePointPrimitiveParameters dot{3, -4.5f, 0, nullptr, 0};
    _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &dot, sizeof dot);
    EXPECT_TRUE(inks->addStroke(engine, ink, point)) << message();
    release(point);
    const QeLinePrimitiveParameters stem{1, 2, 3, 4, 1, 2, 0, nullptr, 0};
    _qeReference* line = qeCreateObjectEx(engine, QE_LinePrimitive, &stem, sizeof stem);
    EXPECT_TRUE(inks->addStroke(engine, ink, line)) << message();
    release(line);
    const QeArcPrimitiveParameters bow{{10, 20, 5, 3, 0.5f, 0, 3.14159f}, 0, 1, 0, nullptr, 0};
    _qeReference* arc = qeCreateObjectEx(engine, QE_ArcPrimitive, &bow, sizeof bow);
    EXPECT_TRUE(inks->addStroke(engine, ink, arc)) << message();
    release(arc);
    _qeReference* character = qeCreateObject(engine, QE_InputCharacter);
    const QeGlyphExtentParameters box{character, {0, 0, 10, 20}, 0, nullptr, 0};
    _qeReference* glyph = qeCreateObjectEx(engine, QE_Glyph, &box, sizeof box);
    EXPECT_TRUE(inks->addStroke(engine, ink, glyph)) << message();
    release(glyph);
    release(character);
    for (const char* tag : {"word", "line"}) {
      const _qeString name = text(tag);
      EXPECT_GE(inks->addTag(engine, ink, nullptr, &name, nullptr, nullptr), 0) << message();
    }
    release(xy);
    release(xytf);
    release(plain);
    release(timed);
    return ink;
  }

  std::string folder;
  _qeReference* manager = nullptr;
  _qeReference* log = nullptr;
};

}  // namespace inktest
