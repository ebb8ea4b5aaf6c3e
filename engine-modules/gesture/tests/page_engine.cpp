#include "page_engine.h"

#include <cstdlib>

#include "qe/ink.h"

namespace gesturetest {

namespace fs = std::filesystem;

void PageEngineTest::SetUp() {
  char pattern[] = "/tmp/gesture-page-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder = pattern;
  for (const char* library : {GESTURE_LIBRARY, INK_LIBRARY})
    fs::create_symlink(library, folder / fs::path(library).filename());
  const std::string path = folder.string();
  QeEngineParameters parameters{path.c_str(), nullptr, 0, 0};
  engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  context = probeContext(engine);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(pagedouble::registerPageDouble(engine), 1) << qeGetErrorMessage(engine);
  api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
  ASSERT_NE(api, nullptr);
}

void PageEngineTest::TearDown() {
  for (_qeReference** r : {&sampler, &page, &document, &format, &ink}) {
    if (*r) qeReleaseObject(engine, *r);
    *r = nullptr;
  }
  qeDestroyEngine(engine);
  engine = nullptr;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void PageEngineTest::makePage(const char* metadata, const char* id, int32_t open, const pagedouble::MathFields* math,
                              const pagedouble::Guides* guides) {
  const pagedouble::DocumentBlock d{metadata, open};
  document = qeCreateObjectEx(engine, QE_Document, &d, sizeof d);
  ASSERT_NE(document, nullptr) << qeGetErrorMessage(engine);
  const pagedouble::PageBlock p{object(document), id, math, guides};
  page = qeCreateObjectEx(engine, QE_Page, &p, sizeof p);
  ASSERT_NE(page, nullptr) << qeGetErrorMessage(engine);
}

void PageEngineTest::makeSampler(_qeReference* target) {
  const QeInkSamplerParameters parameters{target};
  sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
  ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
  format = makeStrokeFormat(engine);
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format), 1);
  ASSERT_EQ(api->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN), 1);
}

void PageEngineTest::stroke(float y, float startMs) {
  for (int k = 0; k < 5; ++k) {
    const float v[3] = {10.0f * k, y, startMs + 10.0f * k};
    const int32_t ok = k == 0   ? api->pointerDownA_f(engine, sampler, 1, 2, v, 3)
                       : k == 4 ? api->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                                : api->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
    ASSERT_EQ(ok, 1) << qeGetErrorMessage(engine);
  }
}

void PageEngineTest::releaseSampler() {
  qeReleaseObject(engine, sampler);
  sampler = nullptr;
}

}  // namespace gesturetest
