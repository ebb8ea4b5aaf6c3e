// An engine made on a folder that holds links to the ink and gesture libraries only, with the page double
// registered: a document, a page over a real ink, and a sampler with a pen of X, Y and T.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "gesture_engine.h"
#include "pagedouble/page_double.h"

namespace gesturetest {

class PageEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void makePage(const char* metadata, const char* id, int32_t open = 1, const pagedouble::MathFields* math = nullptr,
                const pagedouble::Guides* guides = nullptr);
  void makeSampler(_qeReference* target);
  // A five-sample stroke along y, samples 10 units and 10 ms apart (from the time given, in ms).
  void stroke(float y, float startMs = 0);
  void releaseSampler();
  void* object(_qeReference* reference) const {
    return qeServices(context)->references->resolveReference(context, reference);
  }
  const std::map<std::string, std::string>& package() const { return pagedouble::packageOf(object(document)); }

  std::filesystem::path folder;
  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeZOreSamplerPriv* api = nullptr;
  _qeReference *document = nullptr, *page = nullptr, *sampler = nullptr, *format = nullptr, *ink = nullptr;
};

}  // namespace gesturetest
