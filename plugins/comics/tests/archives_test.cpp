// The comics parser and archives on fixtures written by the test, with our unrar and mudraw
// and scripted stand-ins for outside programs where a case needs them.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "comicarchive.h"
#include "comicsreaderparser.h"
#include "fixtures.h"
#include "tezmon/Device.h"
#include "tezmon/Settings.h"

using namespace fixtures;

namespace {

struct Parsed
{
    QList<Shortcover> pages;
    QList<Volume> volumes;
    QStringList pageNames() const
    {
        QStringList names;
        for (const Shortcover &page : pages)
            names.append(page.getId().mid(volumes.isEmpty() ? 0 : volumes.first().getId().size() + 1));
        return names;
    }
};

Parsed parse(const QString &path)
{
    ComicsReaderParser parser;
    Parsed parsed;
    QObject::connect(&parser, &ParserInterface::shortcoverParsed,
                     [&](Shortcover &page) { parsed.pages.append(page); });
    QObject::connect(&parser, &ParserInterface::volumeParsed,
                     [&](Volume &volume, const QMap<QString, QVariant> &extra) {
                         EXPECT_TRUE(extra.isEmpty());
                         EXPECT_EQ(parsed.volumes.size(), 0);
                         parsed.volumes.append(volume);
                     });
    parser.parse(path);
    return parsed;
}

class ComicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        originalPath = qgetenv("PATH");
        // Our own mudraw comes first, as the device's would.
        qputenv("PATH", QByteArray(COMICS_BIN_DIR) + ":" + originalPath);
        RarArchive::setProgramFolderForTesting(QString());
        comics::limits() = comics::Limits();
        comics::limits().programWaitMs = 10000;
    }
    void TearDown() override
    {
        qputenv("PATH", originalPath);
        RarArchive::setProgramFolderForTesting(QString());
        comics::limits() = comics::Limits();
    }
    QString file(const QString &name) const { return dir.path() + "/" + name; }

    // A folder of scripted programs put first on PATH.
    QString scripted()
    {
        const QString bin = file("scripted");
        QDir().mkpath(bin);
        qputenv("PATH", bin.toUtf8() + ":" + originalPath);
        return bin;
    }

    QTemporaryDir dir;
    QByteArray originalPath;
};

TEST_F(ComicsTest, ImageNamesAndTheSharedFormatList)
{
    EXPECT_TRUE(ComicsReaderParser::isSupportedImage("cover.JPG"));
    EXPECT_TRUE(ComicsReaderParser::isSupportedImage("scanpng"));
    EXPECT_FALSE(ComicsReaderParser::isSupportedImage("__MACOSX/._a.png"));
    EXPECT_FALSE(ComicsReaderParser::isSupportedImage("notes.txt"));
    EXPECT_TRUE(ComicsReaderParser::imageFormats().contains("png"));
}

TEST_F(ComicsTest, ParserRecordsOfAZipComic)
{
    const QString path = file("My.Comic.cbz");
    writeZip(path, {{"b.jpg", png(4, 4)}, {"a.PNG", png(4, 4)}, {"notes.txt", "x"}, {"__MACOSX/._a.PNG", "x"}});
    const Parsed parsed = parse("file://" + path);
    ASSERT_EQ(parsed.volumes.size(), 1);
    const Volume &volume = parsed.volumes.first();
    EXPECT_EQ(volume.getId(), "file://" + path);
    EXPECT_EQ(volume.getPageCount(), 2);
    EXPECT_EQ(volume.getContentType(), ContentTypeBook);
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_TITLE).toString(), "My.Comic");
    EXPECT_TRUE(volume.getAttribute(ATTRIBUTE_DESCRIPTION).isValid());
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_DESCRIPTION).toString(), "");
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_ATTRIBUTION).toString(), "Unknown Author");
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/x-cbz");
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_DATE).toDateTime(), QFileInfo(path).lastModified());
    EXPECT_EQ(volume.getUserID(), "cbz_user");
    EXPECT_FALSE(volume.getImageId().isEmpty());
    EXPECT_FALSE(volume.getImageId().contains('/'));

    EXPECT_EQ(parsed.pageNames(), QStringList({"a.PNG", "b.jpg"}));
    for (int i = 0; i < parsed.pages.size(); ++i) {
        const Shortcover &page = parsed.pages.at(i);
        EXPECT_EQ(page.getContentType(), ContentTypeChapter);
        EXPECT_EQ(page.getVolumeIndex(), i);
        EXPECT_EQ(page.getBookId(), "file://" + path);
        EXPECT_EQ(page.getTitle(), QString("Page %1").arg(i + 1));
        EXPECT_EQ(page.getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/x-cbz");
        EXPECT_EQ(page.getUserID(), "cbz_user");
    }
}

TEST_F(ComicsTest, PageOrderAndMimeTypes)
{
    struct Case
    {
        const char *label;
        QString name;
        Entries entries;
        QStringList pages;
        QString mimeType;
    };
    const Case cases[] = {
        {"plain string order", "n.cbz", {{"2.jpg", png(2, 2)}, {"10.jpg", png(2, 2)}, {"1.jpg", png(2, 2)}},
         {"1.jpg", "10.jpg", "2.jpg"}, "application/x-cbz"},
        {"suffix in capitals", "Comic.CBZ", {{"B.jpg", png(2, 2)}, {"a.jpg", png(2, 2)}}, {"B.jpg", "a.jpg"},
         "application/x-cbz"},
        {"zave is a zip", "s.zave", {{"x.png", png(2, 2)}, {"y.png", png(2, 2)}}, {"x.png", "y.png"},
         "application/x-cbz"},
        {"one image: the database's type", "one.cbz", {{"x.png", png(2, 2)}}, {"x.png"},
         QMimeDatabase().mimeTypeForName("application/x-cbz").isValid() ? "application/vnd.comicbook+zip" : ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = file(c.name);
        writeZip(path, c.entries);
        const Parsed parsed = parse(path);
        ASSERT_EQ(parsed.volumes.size(), 1);
        EXPECT_EQ(parsed.pageNames(), c.pages);
        const QString expected = QString(c.label).startsWith("one image")
            ? QMimeDatabase().mimeTypeForFile(path).name()
            : c.mimeType;
        EXPECT_EQ(parsed.volumes.first().getAttribute(ATTRIBUTE_MIME_TYPE).toString(), expected);
    }
}

TEST_F(ComicsTest, ASingleImageIsABookOfOnePage)
{
    const QString path = file("pic.png");
    writeFile(path, png(8, 6, Qt::blue));
    const Parsed parsed = parse(path);
    ASSERT_EQ(parsed.volumes.size(), 1);
    EXPECT_EQ(parsed.pageNames(), QStringList{path});
    EXPECT_EQ(parsed.volumes.first().getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "image/png");

    ComicsReaderParser parser;
    QSignalSpy covers(&parser, &ParserInterface::imageParsed);
    parser.parseCoverImage(parsed.volumes.first());
    ASSERT_EQ(covers.count(), 1);
    const QImage cover = covers.first().at(1).value<QImage>();
    EXPECT_EQ(cover.size(), QSize(8, 6));
    EXPECT_EQ(QColor(cover.pixel(3, 3)), QColor(Qt::blue));
}

TEST_F(ComicsTest, AuthorOfDrawings)
{
    const QString drawings = tezmon::testing::deviceRoot() + "/mnt/onboard/drawings";
    QDir().mkpath(drawings);
    writeFile(drawings + "/s.png", png(2, 2));
    writeFile(file("s.png"), png(2, 2));
    Settings settings(Device::getCurrentDevice(), false);
    settings.setFacebookName("");
    EXPECT_EQ(parse(drawings + "/s.png").volumes.value(0).getAttribute(ATTRIBUTE_ATTRIBUTION).toString(),
              "Pelu Sketch");
    settings.setFacebookName("Ada L.");
    EXPECT_EQ(parse(drawings + "/s.png").volumes.value(0).getAttribute(ATTRIBUTE_ATTRIBUTION).toString(),
              "Ada L.");
    EXPECT_EQ(parse(file("s.png")).volumes.value(0).getAttribute(ATTRIBUTE_ATTRIBUTION).toString(),
              "Unknown Author");
    settings.setFacebookName("");
}

TEST_F(ComicsTest, BooksWithoutPagesEmitNothing)
{
    writeZip(file("text.cbz"), {{"notes.txt", "x"}});
    writeFile(file("fake.cbz"), "not a zip archive at all");
    struct Case
    {
        const char *label;
        QString path;
    };
    const Case cases[] = {
        {"no images", file("text.cbz")},
        {"not a zip", file("fake.cbz")},
        {"missing", file("missing.cbz")},
        {"unknown kind", file("notes.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Parsed parsed = parse(c.path);
        EXPECT_TRUE(parsed.pages.isEmpty());
        EXPECT_TRUE(parsed.volumes.isEmpty());
        ComicsReaderParser parser;
        QSignalSpy covers(&parser, &ParserInterface::imageParsed);
        Volume volume;
        volume.setId(c.path);
        parser.parseCoverImage(volume);
        EXPECT_EQ(covers.count(), 0);
    }
}

TEST_F(ComicsTest, FactoryChoosesByTheLowerCasedSuffix)
{
    struct Case
    {
        QString name;
        const char *kind;
    };
    const Case cases[] = {
        {"A.CBZ", "zip"}, {"a.Zave", "zip"}, {"c.cbr", "rar"},   {"B.OXPS", "xps"},
        {"d.xps", "xps"}, {"x.doc", "doc"},  {"pic.JPG", "image"}, {"notes.txt", "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::unique_ptr<ComicArchive> archive(ComicArchiveFactory::instance(file(c.name)));
        const std::string kind = !archive                                           ? "none"
            : dynamic_cast<ComicZipArchive *>(archive.get())                      ? "zip"
            : dynamic_cast<RarArchive *>(archive.get())                           ? "rar"
            : dynamic_cast<DocArchive *>(archive.get())                           ? "doc"
            : dynamic_cast<XpsArchive *>(archive.get())                           ? "xps"
            : dynamic_cast<NullArchive *>(archive.get())                          ? "image"
                                                                                  : "other";
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(ComicsTest, ZipEntriesAreLookedUpExactly)
{
    const QString path = file("s.cbz");
    writeZip(path, {{"scans/001.jpg", png(3, 3)}});
    ComicZipArchive archive("file://" + path);
    EXPECT_EQ(archive.files(), QStringList{"scans/001.jpg"});
    EXPECT_EQ(archive.data("scans/001.jpg").size(), QSize(3, 3));
    EXPECT_TRUE(archive.data("Scans/001.jpg").isNull());
    EXPECT_TRUE(archive.raw("Scans/001.jpg").isEmpty());
}

TEST_F(ComicsTest, RarComicsThroughOurUnrar)
{
    const QString path = file("Comic.cbr");
    writeFile(path, rar4({{"p2.png", png(5, 5, Qt::green)}, {"p1.png", png(4, 4)}, {"info.txt", "x"}}));
    const Parsed parsed = parse(path);
    ASSERT_EQ(parsed.volumes.size(), 1);
    EXPECT_EQ(parsed.volumes.first().getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/x-cbr");
    EXPECT_EQ(parsed.pageNames(), QStringList({"p1.png", "p2.png"}));

    RarArchive archive(path);
    EXPECT_EQ(archive.files(), QStringList({"p2.png", "p1.png", "info.txt", ""}));
    const QImage page = archive.data("p2.png");
    EXPECT_EQ(page.size(), QSize(5, 5));
    EXPECT_EQ(QColor(page.pixel(2, 2)), QColor(Qt::green));
    EXPECT_TRUE(archive.data("P2.png").isNull());

    // Without unrar beside the application there are no pages.
    RarArchive::setProgramFolderForTesting(file("nowhere"));
    EXPECT_TRUE(parse(path).volumes.isEmpty());
    EXPECT_TRUE(archive.data("p2.png").isNull());
}

TEST_F(ComicsTest, XpsDocumentsThroughOurMudraw)
{
    const QString path = file("Two.xps");
    writeFile(path, xps());
    const Parsed parsed = parse(path);
    ASSERT_EQ(parsed.volumes.size(), 1);
    EXPECT_EQ(parsed.pageNames(), QStringList({"0", "1"}));
    EXPECT_EQ(parsed.volumes.first().getAttribute(ATTRIBUTE_MIME_TYPE).toString(),
              "application/vnd.ms-xpsdocument");
    XpsArchive archive(path);
    const QImage page = archive.data("0");
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(page.width(), 1080);
    EXPECT_LE(page.height(), 1440);
    EXPECT_TRUE(page.width() == 1080 || page.height() == 1440);
    EXPECT_TRUE(archive.data("2").isNull());
}

TEST_F(ComicsTest, MudrawCallsAndCountsAsScripted)
{
    const QString bin = scripted();
    const QString argv = file("argv");
    writeScript(bin + "/mudraw", QString("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\ncat '%2'")
                                     .arg(argv, file("answer")));
    const QString path = file("Doc.xps");
    writeFile(path, "xps");
    struct Case
    {
        QByteArray answer;
        int pages;
    };
    const Case cases[] = {{"12\n", 12}, {"", 0}, {"-5\n", 0}, {"99999999999\n", 0}, {" 3 ", 3}, {"x", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        writeFile(file("answer"), c.answer);
        const QStringList pages = XpsArchive(path).files();
        EXPECT_EQ(pages.size(), c.pages);
        if (c.pages == 12) {
            EXPECT_EQ(pages.last(), "11");
        }
    }
    EXPECT_EQ(readFile(argv), "-o\n-\n-F\npng\n-C\n" + path.toUtf8() + "\n");

    writeFile(file("answer"), png(6, 6));
    EXPECT_EQ(XpsArchive(path).data("0").size(), QSize(6, 6));
    EXPECT_EQ(readFile(argv), "-w\n1080\n-h\n1440\n-o\n-\n-F\npng\n" + path.toUtf8() + "\n0-0\n");
    // A relative path reaches the program made absolute, so it can never read as an option.
    QDir::setCurrent(dir.path());
    XpsArchive("-C.xps").data("1");
    EXPECT_TRUE(readFile(argv).endsWith(file("-C.xps").toUtf8() + "\n1-1\n"));
}

TEST_F(ComicsTest, WordDocumentsPipeAntiwordIntoMudraw)
{
    const QString bin = scripted();
    writeScript(bin + "/antiword",
                QString("env > '%1'\nprintf '%s\\n' \"$@\" > '%2'\nprintf 'converted'").arg(file("env"), file("aw")));
    writeScript(bin + "/mudraw", QString("cat > '%1'\nprintf '2\\n'").arg(file("stdin")));
    qputenv("LANG", "de_DE.UTF-8");
    const QString path = file("letter.doc");
    writeFile(path, "doc");
    const Parsed parsed = parse(path);
    ASSERT_EQ(parsed.volumes.size(), 1);
    EXPECT_EQ(parsed.pageNames(), QStringList({"0", "1"}));
    EXPECT_EQ(parsed.volumes.first().getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/msword");
    EXPECT_EQ(readFile(file("stdin")), "converted");
    EXPECT_EQ(readFile(file("aw")), "-a\na4\n" + path.toUtf8() + "\n");
    const QByteArray env = readFile(file("env"));
    EXPECT_TRUE(env.contains("LC_CTYPE=C\n"));
    EXPECT_FALSE(env.contains("LANG="));
    qunsetenv("LANG");

    // Without its programs a Word document has no pages.
    QFile::remove(bin + "/antiword");
    QFile::remove(bin + "/mudraw");
    EXPECT_TRUE(DocArchive(path).files().isEmpty());
}

TEST_F(ComicsTest, OurMudrawReadsStandardInputThroughAPrivateFileItRemoves)
{
    // A two-page PDF, as antiword writes one, on standard input.
    const QString pdf = file("two.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, "one");
        writer.newPage();
        painter.drawText(100, 100, "two");
    }
    const QString tmp = file("tmp");
    QDir().mkpath(tmp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    auto run = [&](const QStringList &arguments) {
        QProcess mudraw;
        mudraw.setProcessEnvironment(env);
        mudraw.setStandardInputFile(pdf);
        mudraw.start(QString(COMICS_BIN_DIR) + "/mudraw", arguments);
        EXPECT_TRUE(mudraw.waitForFinished(30000));
        return mudraw.readAllStandardOutput();
    };
    EXPECT_EQ(run({"-o", "-", "-F", "png", "-C", "-"}), "2\n");
    const QImage page = QImage::fromData(run({"-w", "1080", "-h", "1440", "-o", "-", "-F", "png", "-", "1-1"}));
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page.width() == 1080 || page.height() == 1440);
    EXPECT_TRUE(run({"-w", "1080", "-h", "1440", "-o", "-", "-F", "png", "-", "2-2"}).isEmpty());
    EXPECT_TRUE(QDir(tmp).isEmpty());
    EXPECT_TRUE(QDir("/tmp").entryList({"mudraw-*"}).isEmpty());
}

TEST_F(ComicsTest, AWordDocumentMadeHereReadsInAntiword)
{
    const QString folder = file("word");
    QDir().mkpath(folder);
    const QString doc = wordDocument(folder, "Hello from a Word document.");
    ASSERT_FALSE(doc.isEmpty());
    QProcess antiword;
    antiword.start("antiword", {doc});
    ASSERT_TRUE(antiword.waitForFinished(30000));
    EXPECT_TRUE(antiword.readAllStandardOutput().contains("Hello from a Word document."));

    // This minimal document has no font table, and antiword's PDF output ("-a") fails on it: the
    // plug-in then sees a converter that dies, and the book has no pages rather than a crash.
    EXPECT_TRUE(parse(doc).volumes.isEmpty());
    EXPECT_TRUE(DocArchive(doc).data("0").isNull());
}

TEST_F(ComicsTest, LargeImagesAreDecodedWithinTheirPixelBound)
{
    struct Case
    {
        int width;
        int height;
        QSize decoded;
    };
    const Case cases[] = {
        {5000, 4000, {3750, 3000}},
        {8000, 8000, {3375, 3375}},
        {4096, 4096, {4096, 4096}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const QString path = file(QString("big%1.jpg").arg(c.width));
        writeFile(path, jpeg(c.width, c.height));
        NullArchive archive(path);
        EXPECT_EQ(archive.data(path).size(), c.decoded);
        QFile::remove(path);
    }
    // A page inside an archive obeys the same bound.
    writeZip(file("big.cbz"), {{"p.jpg", jpeg(5000, 4000)}});
    EXPECT_EQ(ComicZipArchive(file("big.cbz")).data("p.jpg").size(), QSize(3750, 3000));
    // A size that cannot be read: decoded as it comes (here: not at all).
    writeFile(file("odd.png"), "not an image");
    EXPECT_TRUE(NullArchive(file("odd.png")).data(file("odd.png")).isNull());
}

// Every entry of the test root and the temporary folder, to see that nothing was written.
QStringList treeOf(const QStringList &roots)
{
    QStringList entries;
    for (const QString &root : roots) {
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(it.next());
    }
    entries.sort();
    return entries;
}

TEST_F(ComicsTest, HostileInputGivesTheDocumentedEmptyResult)
{
    comics::limits().maxEntryBytes = 1024 * 1024;
    comics::limits().maxProgramOutputBytes = 1024 * 1024;
    const QByteArray big(2 * 1024 * 1024, 'x');
    writeZip(file("inflates.cbz"), {{"big.png", big}, {"ok.png", png(2, 2)}});
    // libzip writes no such names: same-length stand-ins are patched in the written bytes.
    // (libzip reads a control character of a name as a CP437 picture character: harmless.)
    writeZip(file("names.cbz"), {{"zz/zz/x.jpg", png(2, 2)}, {"yetc/x.jpg", png(2, 2)}, {"fine.jpg", png(2, 2)}});
    QByteArray names = readFile(file("names.cbz"));
    names.replace("zz/zz/x.jpg", "../../x.jpg").replace("yetc/x.jpg", "/etc/x.jpg");
    writeFile(file("names.cbz"), names);
    writeZip(file("whole.cbz"), {{"a.png", png(2, 2)}, {"b.png", png(2, 2)}});
    writeFile(file("half.cbz"), readFile(file("whole.cbz")).left(readFile(file("whole.cbz")).size() / 2));
    const QByteArray rar = rar4({{"a.png", png(2, 2)}, {"b.png", png(2, 2)}});
    writeFile(file("half.cbr"), rar.left(rar.size() / 2));
    writeFile(file("names.cbr"), rar4({{"../../x.png", png(2, 2)}, {"/etc/x.png", png(2, 2)}, {"b\x01.png", png(2, 2)},
                                      {"fine.png", png(2, 2)}}));

    // A central directory that claims 3 GiB for a stored entry.
    QByteArray claim = readFile(file("whole.cbz"));
    const int central = claim.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    const char huge[4] = {0, 0, 0, char(0xc0)};
    claim.replace(central + 24, 4, QByteArray(huge, 4));  // uncompressed size
    writeFile(file("claims.cbz"), claim);
    // An entry shorter than its sizes say (stored, both headers claim 100 bytes more).
    QByteArray shorter = readFile(file("whole.cbz"));
    const int local = shorter.indexOf(QByteArray("PK\x03\x04", 4));
    const int centralShort = shorter.indexOf(QByteArray("PK\x01\x02", 4));
    for (int at : {local + 18, local + 22, centralShort + 20, centralShort + 24}) {
        const quint32 size = quint8(shorter[at]) | quint8(shorter[at + 1]) << 8;
        shorter[at] = char((size + 100) & 0xff);
        shorter[at + 1] = char(((size + 100) >> 8) & 0xff);
    }
    writeFile(file("shorter.cbz"), shorter);

    const QString bin = scripted();
    writeScript(bin + "/mudraw", "head -c 3000000 /dev/zero");

    // The temporary folder of this test and of the programs it starts is inside its root.
    const QString tmp = file("tmp");
    QDir().mkpath(tmp);
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toUtf8());
    const QStringList before = treeOf({dir.path()});
    struct Case
    {
        const char *label;
        QString path;
        QStringList pages;
    };
    const Case cases[] = {
        {"entry past the cap", file("inflates.cbz"), {"big.png", "ok.png"}},
        {"unsafe names", file("names.cbz"), {"fine.jpg"}},
        {"3 GiB claimed", file("claims.cbz"), {"a.png", "b.png"}},
        {"entry shorter than declared", file("shorter.cbz"), {"a.png", "b.png"}},
        {"zip cut in half", file("half.cbz"), {}},
        {"rar cut in half", file("half.cbr"), {}},
        {"unsafe rar names", file("names.cbr"), {"fine.png"}},
        {"program past the cap", file("flood.xps"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<ComicArchive> archive(ComicArchiveFactory::instance(c.path));
        ASSERT_TRUE(archive);
        QStringList pages;
        for (const QString &name : archive->files())
            if (ComicsReaderParser::isSupportedImage(name))
                pages.append(name);
        pages.sort();
        EXPECT_EQ(pages, c.pages);
        for (const QString &name : {QString("big.png"), QString("a.png"), QString("../../x.jpg"),
                                    QString("/etc/x.jpg"), QString("../../x.png"), QString("b\x01.png"), QString("0")})
            EXPECT_TRUE(archive->data(name).isNull()) << name.toStdString();
    }
    std::unique_ptr<ComicZipArchive> inflates(new ComicZipArchive(file("inflates.cbz")));
    EXPECT_TRUE(inflates->raw("big.png").isEmpty());
    EXPECT_EQ(inflates->data("ok.png").size(), QSize(2, 2));
    EXPECT_EQ(treeOf({dir.path()}), before);
    qputenv("TMPDIR", oldTmp);
}

} // namespace
