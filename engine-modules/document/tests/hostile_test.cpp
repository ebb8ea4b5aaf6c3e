// Hostile packages, built by hand byte for byte: names that leave the archive, an entry that declares
// 2 GiB, an entry that yields more than it declares, a truncated archive. Wherever the store reads,
// copies or moves them: a clear error, nothing written outside the working folder, the package unchanged.
#include <zlib.h>

#include "doc_engine.h"

namespace doctest {
namespace {

struct ZipEntry {
  std::string name;
  std::string data;          // as stored (deflated when `deflated`)
  uint32_t declaredSize = 0; // uncompressed size written in the headers
  uint32_t crc = 0;
  bool deflated = false;
};

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// 2 GiB of zeros, deflated (about 2 MB).
std::string deflatedZeros2GiB(uint32_t& crc) {
  const std::string block(1 << 20, '\0');
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  std::string room(1 << 16, '\0');
  crc = 0;
  for (int i = 0; i < 2048; ++i) {
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z.avail_in = static_cast<uInt>(block.size());
    const int flush = i == 2047 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(room.data());
      z.avail_out = static_cast<uInt>(room.size());
      deflate(&z, flush);
      out.append(room.data(), room.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

ZipEntry stored(const std::string& name, const std::string& data) {
  return {name, data, static_cast<uint32_t>(data.size()),
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))),
          false};
}

std::string buildZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& e : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, 0), put16(out, e.deflated ? 8 : 0), put16(out, 0), put16(out, 0x21);
    put32(out, e.crc), put32(out, static_cast<uint32_t>(e.data.size())), put32(out, e.declaredSize);
    put16(out, static_cast<uint32_t>(e.name.size())), put16(out, 0);
    out += e.name + e.data;
    put32(central, 0x02014b50);
    put16(central, 20), put16(central, 20), put16(central, 0), put16(central, e.deflated ? 8 : 0);
    put16(central, 0), put16(central, 0x21);
    put32(central, e.crc), put32(central, static_cast<uint32_t>(e.data.size())), put32(central, e.declaredSize);
    put16(central, static_cast<uint32_t>(e.name.size())), put16(central, 0), put16(central, 0);
    put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
    central += e.name;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0), put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size())), put32(out, centralOffset), put16(out, 0);
  return out;
}

class HostileTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    fs::create_directories(root / "inside");
    package = (root / "inside" / "a.mirra").string();
    working = (root / "inside" / "a.mirra-files").string();
  }
  std::string package, working;
};

TEST_F(HostileTest, EntriesThatLieOrLeaveTheArchiveGiveClearErrorsAndChangeNothing) {
  uint32_t crc = 0;
  const std::string zeros = deflatedZeros2GiB(crc);
  const ZipEntry bomb{"bomb.bin", zeros, 0x80000000u, crc, true};  // 2 GiB of zeros, declared
  const ZipEntry liar{"liar.bin", zeros, 1000, crc, true};         // the same, declared as 1000 bytes
  const std::string bytes = buildZip({stored("../x", "escape"), stored("/x", "absolute"), bomb, liar,
                                      stored("meta.json", "{\"gen\": 1}")});
  spit(package, bytes);
  const std::vector<std::string> before = listFiles(root);

  void* s = makeStore(package, working);
  ASSERT_NE(s, nullptr) << std::hex << error();
  const QeFileStoreMethods* m = store(s);
  for (const char* name : {"bomb.bin", "liar.bin"}) {
    clearError();
    uint32_t size = 1 << 20;
    std::string buffer(size, '\0');
    EXPECT_FALSE(m->readData(context, s, name, nullptr, buffer.data(), &size) && size <= 1000) << name;
    clearError();
    void* object = nullptr;
    EXPECT_FALSE(m->getObject(context, s, name, "application/octet-stream", nullptr, 0, &object)) << name;
    // The declared size is refused before anything is inflated; more than declared stops the read.
    EXPECT_EQ(error(), std::string(name) == "bomb.bin" ? QE_LIMIT_EXCEEDED : QE_IO_FAILURE) << name;
    EXPECT_NE(std::string(qeGetErrorMessage(engine)).find(name), std::string::npos) << qeGetErrorMessage(engine);
    dropObject(object);
    clearError();
    const std::string destination = working + "/export/" + name;
    EXPECT_FALSE(m->exportFile(context, s, name, nullptr, destination.c_str())) << name;
  }
  // The honest entry still reads.
  void* meta = nullptr;
  ASSERT_TRUE(m->getObject(context, s, "meta.json", "application/json", nullptr, 0, &meta));
  EXPECT_EQ(numberOf(meta, "gen"), 1);
  dropObject(meta);
  // Moving the archive copies what it can name safely, or fails; never outside.
  const std::string other = (root / "inside" / "b.mirra").string();
  const std::string url = "zip://" + other + "!/";
  if (!m->setArchive(context, s, url.c_str())) clearError();
  dropObject(s);

  EXPECT_EQ(slurp(package), bytes);
  for (const std::string& file : listFiles(root)) EXPECT_EQ(file.rfind("inside/", 0), 0u) << file;
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_FALSE(fs::exists("/x"));
  (void)before;
}

TEST_F(HostileTest, ATruncatedArchiveIsAnErrorAndStaysAsItIs) {
  const std::string whole = buildZip({stored("meta.json", "{\"gen\": 1}"), stored("page.xml", "<page/>")});
  const std::string truncated = whole.substr(0, whole.size() - 30);
  spit(package, truncated);
  void* s = makeStore(package, working);
  ASSERT_NE(s, nullptr);
  clearError();
  void* meta = nullptr;
  EXPECT_FALSE(store(s)->getObject(context, s, "meta.json", "application/json", nullptr, 0, &meta));
  EXPECT_NE(error(), 0);
  dropObject(meta);
  clearError();
  uint32_t size = 64;
  char buffer[64];
  EXPECT_FALSE(store(s)->readData(context, s, "page.xml", nullptr, buffer, &size));
  dropObject(s);
  EXPECT_EQ(slurp(package), truncated);
}

}  // namespace
}  // namespace doctest
