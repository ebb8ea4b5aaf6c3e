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

  std::string folder;
  _qeReference* manager = nullptr;
  _qeReference* log = nullptr;
};

}  // namespace inktest
