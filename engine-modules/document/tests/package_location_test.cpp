// Package location and leftovers, through the module's own functions over the real core.
#include "doc_engine.h"
#include "package/package_location.h"

namespace doctest {
namespace {

using PackageTest = DocEngineTest;

std::string take(QeModuleContext* context, char* text) {
  std::string copy = text ? text : "(null)";
  if (text) qeServices(context)->memory->freeMemory(context, text);
  return copy;
}

// A small valid zip, written by the core's archive writer.
void writeZip(QeModuleContext* context, void* fileSystem, const std::string& path, const std::string& body) {
  void* archive = qeServices(context)->files->openArchive(context, fileSystem, path.c_str());
  ASSERT_NE(archive, nullptr);
  const std::string source = path + ".body";
  spit(source, body);
  ASSERT_TRUE(qeServices(context)->files->copy(context, archive, source.c_str(), "body.txt"));
  ASSERT_TRUE(qeServices(context)->files->commitArchive(context, archive));
  qeServices(context)->holds->releaseObject(context, archive);
  fs::remove(source);
}

TEST_F(PackageTest, ArchiveUrlsAndWorkingFolders) {
  EXPECT_EQ(take(context, doc::package::archiveUrlFor(context, fileSystem, "/notes/a.mirra")), "zip:///notes/a.mirra!/");
  EXPECT_EQ(take(context, doc::package::archiveUrlFor(context, fileSystem, "zip:///x.zip!/inner.mirra")),
            "zip:///x.zip!/zip://inner.mirra!/");
  fs::create_directories(root / "folder.mirra");
  const std::string folder = (root / "folder.mirra").string();
  EXPECT_EQ(take(context, doc::package::archiveUrlFor(context, fileSystem, folder.c_str())), folder);

  EXPECT_EQ(take(context, doc::package::workingDirectoryFor(context, "/notes/a.mirra", nullptr)),
            "/notes/a.mirra-files");
  EXPECT_EQ(take(context, doc::package::workingDirectoryFor(context, "/notes/a.mirra", "/t")), "/t/a.mirra-files");
  EXPECT_EQ(take(context, doc::package::workingDirectoryFor(context, nullptr, "/t")), "/t/document-files");
  EXPECT_EQ(take(context, doc::package::workingDirectoryFor(context, nullptr, nullptr)), "(null)");
}

TEST_F(PackageTest, LeftoversOfAnInterruptedArchiveWrite) {
  struct Case {
    const char* name;
    const char* package;  // body of a valid zip, "junk" for an invalid file, null for none
    const char* fresh;    // path + ".tmp"
    const char* previous; // path + "~"
    const char* expected; // body of the package afterwards, "junk", or null when there is none
  };
  const Case cases[] = {
      {"valid .tmp replaces the package", "old", "new", nullptr, "new"},
      {"only a valid ~ becomes the package", nullptr, nullptr, "prev", "prev"},
      {"an invalid .tmp is deleted", "old", "junk", nullptr, "old"},
      {"a valid ~ beside a valid package is deleted", "current", nullptr, "prev", "current"},
      {"a valid ~ replaces a damaged package", "junk", nullptr, "prev", "prev"},
      {"valid .tmp wins over ~", "old", "new", "prev", "new"},
      {"nothing beside the package", "old", nullptr, nullptr, "old"},
  };
  const std::string path = (root / "a.mirra").string();
  for (const Case& c : cases) {
    for (const std::string& p : {path, path + ".tmp", path + "~"}) fs::remove(p);
    const std::pair<const char*, std::string> files[] = {{c.package, path}, {c.fresh, path + ".tmp"},
                                                         {c.previous, path + "~"}};
    for (const auto& [body, where] : files) {
      if (!body) continue;
      if (std::string(body) == "junk")
        spit(where, "PK\x03\x04 not really a zip");
      else
        writeZip(context, fileSystem, where, body);
    }
    ASSERT_TRUE(doc::package::settleLeftovers(context, fileSystem, path.c_str(), false)) << c.name;
    EXPECT_FALSE(fs::exists(path + ".tmp")) << c.name;
    EXPECT_FALSE(fs::exists(path + "~")) << c.name;
    if (!c.expected) {
      EXPECT_FALSE(fs::exists(path)) << c.name;
    } else if (std::string(c.expected) == "junk") {
      EXPECT_FALSE(doc::package::isValidArchive(context, fileSystem, path.c_str())) << c.name;
    } else {
      uint32_t size = 0;
      const std::string member = "zip://" + path + "!/body.txt";
      const int64_t bytes = qeServices(context)->files->size(context, fileSystem, member.c_str());
      size = bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
      void* stream = qeServices(context)->files->open(context, fileSystem, member.c_str(), QE_OPEN_READ);
      ASSERT_NE(stream, nullptr) << c.name;
      std::string body(size, '\0');
      EXPECT_EQ(qeServices(context)->files->read(context, stream, body.data(), size), static_cast<int32_t>(size));
      qeServices(context)->holds->releaseObject(context, stream);
      EXPECT_EQ(body, c.expected) << c.name;
      EXPECT_TRUE(unzipTest(path)) << c.name;
    }
  }
}

TEST_F(PackageTest, TruncateDeletesThePackageAndLooksAtNothingElse) {
  const std::string path = (root / "a.mirra").string();
  writeZip(context, fileSystem, path, "old");
  writeZip(context, fileSystem, path + "~", "prev");
  ASSERT_TRUE(doc::package::settleLeftovers(context, fileSystem, path.c_str(), true));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + "~"));
}

}  // namespace
}  // namespace doctest
