// An ink with a format of X and Y, strokes made by a builder, and a listener that logs what it is told.
#pragma once

#include <string>
#include <vector>

#include "ink_engine.h"
#include "ink_store.h"
#include "qe/json.h"

namespace inktest {

inline std::vector<std::string>* gLog = nullptr;

inline QeZOreChangeListenerClient loggingTable() {
  QeZOreChangeListenerClient table{};
  table.onPreAddStroke = [](void*, _qeReference*, _qeReference*, _qeReference*) { gLog->push_back("pre add"); };
  table.onPostAddStroke = [](void*, _qeReference*, _qeReference*, bool success, uint32_t raw, uint32_t item) {
    gLog->push_back("post add " + std::to_string(success) + " " + std::to_string(raw) + " " + std::to_string(item));
  };
  table.onPreUpdateTag = [](void*, _qeReference*, _qeReference*, int64_t id, _qeReference*, int32_t mode) {
    gLog->push_back("pre update " + std::to_string(id) + " " + std::to_string(mode));
  };
  table.onPostUpdateTag = [](void*, _qeReference*, _qeReference*, int32_t result, int64_t id, _qeReference*, uint8_t) {
    gLog->push_back("post update " + std::to_string(result) + " " + std::to_string(id));
  };
  return table;
}
inline const QeZOreChangeListenerClient kLoggingTable = loggingTable();

class InkStoreTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    inks = api<QeZOrePrivApi>(QE_ZOrePriv);
    strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
    builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    ASSERT_TRUE(inks && strokes && builders);
    format = makeFormat({"X", "Y"});
    ASSERT_NE(format, nullptr) << message();
    ink = qeCreateObject(engine, QE_Ink);
    ASSERT_NE(ink, nullptr) << message();
    gLog = &log;
  }
  void TearDown() override {
    for (_qeReference* r : owned) release(r);
    release(ink);
    release(format);
    InkEngineTest::TearDown();
  }
  _qeReference* newStroke(int samples) {
    _qeReference* builder = makeBuilder(format);
    for (int i = 0; i < samples; ++i) builders->addSampleXY(engine, builder, static_cast<float>(i), static_cast<float>(2 * i));
    _qeReference* stroke = builders->createStroke(engine, builder);
    release(builder);
    owned.push_back(stroke);
    return stroke;
  }
  ink::Ink* inkObject() { return object<ink::Ink>(ink); }
  _qeReference* listener() {
    const QeUserObjectParameters parameters{nullptr, nullptr};
    _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_ZOreChangeListener, &kLoggingTable);
    owned.push_back(user);
    return user;
  }
  _qeReference* segment(const char* text) {
    ink::IntervalList list{};
    EXPECT_EQ(ink::parseIntervals(context, &list, text, inkObject()), 1) << message();
    const QeInkSegmentParameters block = {inkObject(), list.segments, list.count, 0};
    _qeReference* reference = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
    ink::freeIntervals(context, &list);
    owned.push_back(reference);
    return reference;
  }
  std::string tagText(int64_t id) {
    _qeReference* s = inks->getTagSegment(engine, ink, id);
    if (!s) return "<none>";
    auto* segment = object<ink::Segment>(s);
    char* text = ink::formatIntervals(context, segment->ranges, segment->count);
    std::string result = text;
    qeServices(context)->memory->freeMemory(context, text);
    release(s);
    return result;
  }
  int64_t addTag(const char* name, _qeReference* intervals = nullptr) {
    const _qeString n = text(name);
    return inks->addTag(engine, ink, nullptr, &n, intervals, nullptr);
  }

  const QeZOrePrivApi* inks = nullptr;
  const QeZOreStrokeApi* strokes = nullptr;
  const QeZOreStrokeBuilderApi* builders = nullptr;
  _qeReference* format = nullptr;
  _qeReference* ink = nullptr;
  std::vector<_qeReference*> owned;
  std::vector<std::string> log;
};

}  // namespace inktest
