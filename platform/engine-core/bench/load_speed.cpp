// Load and store speed of XML pages and JSON documents through the engine, against pugixml's own parse
// and save and rapidjson's, on the same bytes in one run. Prints times and ratios; run a release build.
//   load_speed_benchmark [repetitions [xml|json]]
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "qe/qe.h"

namespace {

namespace fs = std::filesystem;

// The best time of run; after() (not timed) undoes what a run made.
double bestOf(int repetitions, const std::function<void()>& run, const std::function<void()>& after = [] {}) {
  double best = 1e300;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (i + 1 < repetitions) after();
  }
  return best;
}

// About 4 MB: 40,000 elements with attributes and text, nested a few levels.
std::string makePage() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<page id=\"abcdefgh\" version=\"4\">";
  for (int layer = 0; layer < 40; ++layer) {
    xml += "<layer kind=\"ink\" index=\"" + std::to_string(layer) + "\">";
    for (int g = 0; g < 999; ++g) {
      xml += "<g id=\"g" + std::to_string(layer * 1000 + g) +
             "\" x=\"12.5\" y=\"-3.25\" width=\"100\" style=\"stroke:#000\">word " + std::to_string(g) +
             " with some text &amp; more</g>";
    }
    xml += "</layer>";
  }
  return xml + "</page>\n";
}

// About 10 MB of objects, arrays, strings and numbers.
std::string makeJson() {
  std::string json = "{\"pages\":[";
  for (int p = 0; p < 33000; ++p) {
    if (p) json += ",";
    json += "{\"id\":\"page" + std::to_string(p) +
            "\",\"version\":4,\"scale\":1.25,\"visible\":true,\"owner\":null,\"tags\":[\"a\",\"b\",\"c\"],"
            "\"box\":{\"x\":12.5,\"y\":-3.25,\"w\":100,\"h\":20},\"text\":\"some words of the page, "
            "\\u00e9 and \\\"quoted\\\" text\",\"strokes\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]"
            ",\"extra\":{\"a\":[{\"b\":1},{\"c\":[true,false]}],\"n\":-123456789}}";
  }
  return json + "]}";
}

// What the engine's store does with the bytes: a temporary file, flushed to the disk, renamed over the
// old one. The references' own saves do not flush; timed this way too, the ratio compares like with like.
void safeWrite(const fs::path& path, const char* bytes, size_t size) {
  const std::string temporary = path.string() + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file || std::fwrite(bytes, 1, size, file) != size || std::fflush(file) != 0 || fsync(fileno(file)) != 0)
    std::abort();
  std::fclose(file);
  fs::rename(temporary, path);
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

int main(int argc, char** argv) {
  // The heap keeps what it frees: otherwise whichever side runs after a large release pays for pages the
  // system hands out afresh, and the ratios would depend on the order of the runs.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string only = argc > 2 ? argv[2] : "";
  std::string pattern = (fs::temp_directory_path() / "qe-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) return 1;

  const std::string page = makePage(), json = makeJson();
  std::ofstream(root / "page.xml", std::ios::binary) << page;
  std::ofstream(root / "doc.json", std::ios::binary) << json;
  const std::string pagePath = (root / "page.xml").string(), jsonPath = (root / "doc.json").string();
  const std::string pageOut = (root / "out.xml").string(), jsonOut = (root / "out.json").string();
  const _qeString pageName{pagePath.data(), static_cast<int32_t>(pagePath.size())};
  const _qeString jsonName{jsonPath.data(), static_cast<int32_t>(jsonPath.size())};
  const _qeString pageOutName{pageOut.data(), static_cast<int32_t>(pageOut.size())};
  const _qeString jsonOutName{jsonOut.data(), static_cast<int32_t>(jsonOut.size())};

  // XML: the engine from the file, pugixml from the same bytes already read (its parse alone).
  double engineXmlLoad = 0, engineXmlStore = 0, pugiParse = 1, pugiSave = 1, pugiSafeSave = 1;
  double engineJsonLoad = 0, engineJsonStore = 0, rapidParse = 1, rapidStore = 1, rapidSafeStore = 1;
  if (only != "json") {
  _qeReference* tree = nullptr;
  engineXmlLoad = bestOf(
      repetitions,
      [&] {
        tree = qeLoadObjectFromFile(engine, nullptr, &pageName, nullptr);
        if (!tree) std::abort();
      },
      [&] { qeReleaseObject(engine, tree); });
  engineXmlStore = bestOf(repetitions, [&] {
    if (!qeStoreObjectToFile(engine, tree, nullptr, &pageOutName, nullptr)) std::abort();
  });
  pugi::xml_document document;
  pugiParse = bestOf(repetitions, [&] {
    if (!document.load_buffer(page.data(), page.size())) std::abort();
  });
  pugiSave = bestOf(repetitions, [&] {
    if (!document.save_file((root / "pugi.xml").c_str(), "", pugi::format_raw)) std::abort();
  });
  pugiSafeSave = bestOf(repetitions, [&] {
    StringWriter writer;
    document.save(writer, "", pugi::format_raw);
    safeWrite(root / "pugi-safe.xml", writer.text.data(), writer.text.size());
  });
  qeReleaseObject(engine, tree);
  }

  // JSON: the engine through the media manager, rapidjson from the bytes already read.
  if (only != "xml") {
  _qeReference* value = nullptr;
  engineJsonLoad = bestOf(
      repetitions,
      [&] {
        value = qeLoadObjectFromFile(engine, nullptr, &jsonName, nullptr);
        if (!value) std::abort();
      },
      [&] { qeReleaseObject(engine, value); });
  engineJsonStore = bestOf(repetitions, [&] {
    if (!qeStoreObjectToFile(engine, value, nullptr, &jsonOutName, nullptr)) std::abort();
  });
  rapidjson::Document parsed;
  rapidParse = bestOf(repetitions, [&] {
    parsed.Parse(json.data(), json.size());
    if (parsed.HasParseError()) std::abort();
  });
  rapidStore = bestOf(repetitions, [&] {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    parsed.Accept(writer);
    std::ofstream(root / "rapid.json", std::ios::binary).write(buffer.GetString(),
                                                               static_cast<std::streamsize>(buffer.GetSize()));
  });
  rapidSafeStore = bestOf(repetitions, [&] {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    parsed.Accept(writer);
    safeWrite(root / "rapid-safe.json", buffer.GetString(), buffer.GetSize());
  });
  qeReleaseObject(engine, value);
  }
  qeDestroyEngine(engine);
  fs::remove_all(root);

  std::printf("XML  %.1f MB: engine load %8.1f ms, pugixml parse %7.1f ms, ratio %5.2f (goal <= 5)\n",
              page.size() / 1e6, engineXmlLoad, pugiParse, engineXmlLoad / pugiParse);
  std::printf("XML  %.1f MB: engine store %7.1f ms, pugixml save %8.1f ms, ratio %5.2f (goal <= 2)\n",
              page.size() / 1e6, engineXmlStore, pugiSave, engineXmlStore / pugiSave);
  std::printf("XML  %.1f MB: engine store %7.1f ms, pugixml save flushed and renamed %5.1f ms, ratio %5.2f\n",
              page.size() / 1e6, engineXmlStore, pugiSafeSave, engineXmlStore / pugiSafeSave);
  std::printf("JSON %.1f MB: engine load %8.1f ms, rapidjson parse %5.1f ms, ratio %5.2f (goal <= 2)\n",
              json.size() / 1e6, engineJsonLoad, rapidParse, engineJsonLoad / rapidParse);
  std::printf("JSON %.1f MB: engine store %7.1f ms, rapidjson write %5.1f ms, ratio %5.2f (goal <= 2)\n",
              json.size() / 1e6, engineJsonStore, rapidStore, engineJsonStore / rapidStore);
  std::printf("JSON %.1f MB: engine store %7.1f ms, rapidjson write flushed and renamed %5.1f ms, ratio %5.2f\n",
              json.size() / 1e6, engineJsonStore, rapidSafeStore, engineJsonStore / rapidSafeStore);
  return 0;
}
