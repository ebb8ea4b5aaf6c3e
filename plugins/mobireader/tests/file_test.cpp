// The Mobi/PDB reader on files written byte by byte here, field by field as the format lays
// them out (big-endian).
#include <QBuffer>
#include <QImage>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include "mobiinstapaperfile.h"

namespace {

void be16(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}

void be32(QByteArray &out, quint32 v)
{
    be16(out, v >> 16);
    be16(out, v & 0xffff);
}

struct Exth
{
    quint32 type;
    QByteArray value;
    int lengthOverride = -1;
};

struct Book
{
    quint16 compression = 2;
    quint32 encoding = 65001;
    quint32 exthFlags = 0x40;
    QList<Exth> exth;
    QByteArray fullName = "A Title";
    int fullNameLengthOverride = -1;
    QList<QByteArray> textRecords;
    QList<QByteArray> imageRecords;
    int textRecordCountOverride = -1;
};

constexpr quint32 kMobiHeaderLength = 164;  // the EXTH block starts at 16 + 164 = 180

QByteArray record0(const Book &book, int firstImage)
{
    QByteArray exth;
    for (const Exth &e : book.exth) {
        be32(exth, e.type);
        be32(exth, e.lengthOverride >= 0 ? quint32(e.lengthOverride) : quint32(8 + e.value.size()));
        exth.append(e.value);
    }
    QByteArray exthBlock("EXTH");
    be32(exthBlock, 12 + exth.size());
    be32(exthBlock, book.exth.size());
    exthBlock.append(exth);

    QByteArray r;
    be16(r, book.compression);
    be16(r, 0);
    be32(r, 0);
    be16(r, book.textRecordCountOverride >= 0 ? book.textRecordCountOverride : book.textRecords.size());
    be16(r, 4096);
    be16(r, 0);
    be16(r, 0);
    r.append("MOBI");
    be32(r, kMobiHeaderLength);
    be32(r, 2);
    be32(r, book.encoding);
    be32(r, 0);
    be32(r, 6);
    r.append(QByteArray(40, char(0xff)));
    be32(r, 0);
    const quint32 nameOffset = 180 + exthBlock.size();
    be32(r, book.fullName.isEmpty() ? 0 : nameOffset);
    be32(r, book.fullNameLengthOverride >= 0 ? book.fullNameLengthOverride : book.fullName.size());
    for (int i = 0; i < 4; ++i)
        be32(r, 0);
    be32(r, firstImage);
    r.append(QByteArray(16, '\0'));
    be32(r, book.exthFlags);
    r.append(QByteArray(32, '\0'));
    be32(r, 0);
    for (int i = 0; i < 3; ++i)
        be32(r, 0);
    r.append(QByteArray(180 - r.size(), '\0'));
    r.append(exthBlock);
    r.append(book.fullName);
    return r;
}

// Writes the PDB; offsets can be replaced to point records anywhere.
QByteArray pdb(const Book &book, QList<qint64> *offsetsOut = nullptr, const QList<qint64> &offsetsIn = {})
{
    QList<QByteArray> records;
    records.append(record0(book, 1 + book.textRecords.size()));
    records.append(book.textRecords);
    records.append(book.imageRecords);
    QByteArray file("Test Book");
    file.append(QByteArray(32 - file.size(), '\0'));
    be16(file, 0);
    be16(file, 0);
    for (int i = 0; i < 8; ++i)
        be32(file, 0);
    file.replace(60, 4, "BOOK");
    file.replace(64, 4, "MOBI");
    be32(file, 0);
    be32(file, 0);
    be16(file, records.size());
    qint64 at = 78 + 8 * records.size();
    QList<qint64> offsets;
    for (const QByteArray &r : records) {
        offsets.append(at);
        at += r.size();
    }
    if (!offsetsIn.isEmpty())
        offsets = offsetsIn;
    for (qint64 o : offsets) {
        be32(file, quint32(o));
        be32(file, 0);
    }
    for (const QByteArray &r : records)
        file.append(r);
    if (offsetsOut != nullptr)
        *offsetsOut = offsets;
    return file;
}

class MobiFileTest : public ::testing::Test
{
protected:
    QString write(const QByteArray &bytes, const QString &name = "book.mobi")
    {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

QStringList g_log;
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

TEST(PalmDoc, Decoding)
{
    struct Case
    {
        const char *label;
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"literals, a run and a space pair", QByteArray::fromHex("410362636 4c1").replace(" ", ""),
         QByteArray::fromHex("416263642041")},
        {"an overlapping copy", QByteArray::fromHex("61628013"), "abababab"},
        {"ends with a pair's first byte", QByteArray::fromHex("616280"), "ab"},
        {"a run cut short by the end", QByteArray::fromHex("05787a"), "xz"},
        {"an empty record", QByteArray(), QByteArray()},
        // Distance 0: the pair's bytes have no source and stay zero.
        {"distance zero", QByteArray::fromHex("61628000"), QByteArray("ab\0\0\0", 5)},
        // Distance 20 with 2 bytes produced: every position is passed over; a later literal still
        // goes to the end of the output...
        {"distance beyond the output", QByteArray::fromHex("616280a763"), "abc"},
        // ...while a later pair writes at its position, and the gap behind it stays zero.
        {"a pair after the gap", QByteArray::fromHex("616280a78013"), QByteArray("ab") + QByteArray(16, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MobiinstapaperFile::palmDocDecode(c.in).toHex(), c.out.toHex());
    }
}

TEST_F(MobiFileTest, RecordsTextAndImages)
{
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    Book book;
    book.textRecords = {QByteArray::fromHex("410362636 4c1").replace(" ", "") + "!", QByteArray(), "\x05hello?"};
    book.imageRecords = {png, "GIF89a"};
    const QString path = write(pdb(book));
    MobiinstapaperFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.pdb().recordCount, 6);
    EXPECT_TRUE(file.record(-1).isEmpty());
    EXPECT_TRUE(file.record(6).isEmpty());
    EXPECT_EQ(file.record(5), "GIF89a");  // the last record runs to the end of the file
    EXPECT_EQ(file.record(2), QByteArray());
    EXPECT_EQ(file.readAll(), "Abcd Ahello");
    EXPECT_EQ(file.rawImage(1), png);
    EXPECT_EQ(file.cover().size(), QSize(3, 2));
    EXPECT_EQ(file.subject(), "A Title");

    book.imageRecords.clear();
    MobiinstapaperFile noImages(write(pdb(book), "plain.mobi"));
    ASSERT_TRUE(noImages.open(QIODevice::ReadOnly));
    EXPECT_TRUE(noImages.cover().isNull());
}

TEST_F(MobiFileTest, CompressionKinds)
{
    Book book;
    book.compression = 1;
    book.textRecords = {"stored!", "text?"};
    MobiinstapaperFile stored(write(pdb(book)));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.record(1), "stored!");
    EXPECT_EQ(stored.readAll(), "storedtext");

    book.compression = 17480;
    MobiinstapaperFile huff(write(pdb(book), "huff.mobi"));
    ASSERT_TRUE(huff.open(QIODevice::ReadOnly));
    g_log.clear();
    qInstallMessageHandler(capture);
    EXPECT_TRUE(huff.readAll().isEmpty());
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(g_log.contains("Uhh.. I don't understand this yet"));
}

TEST_F(MobiFileTest, DamagedTablesAndSizes)
{
    Book book;
    book.textRecords = {"a", "b"};
    QByteArray cut = pdb(book).left(78 + 8);  // 3 records claimed, one table entry present
    MobiinstapaperFile shortTable(write(cut, "cut.mobi"));
    g_log.clear();
    qInstallMessageHandler(capture);
    EXPECT_FALSE(shortTable.open(QIODevice::ReadOnly));
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(g_log.contains("YOU DID SOMETHING WRONG DUMMY!"));

    QByteArray empty = pdb(book).left(78);
    empty[76] = 0;
    empty[77] = 0;
    MobiinstapaperFile none(write(empty, "none.mobi"));
    EXPECT_FALSE(none.open(QIODevice::ReadOnly));

    QList<qint64> offsets;
    pdb(book, &offsets);
    // Record 1 claims 30 MiB, record 2 runs backwards.
    QList<qint64> bad = offsets;
    bad[2] = bad[1] + 30 * 1024 * 1024;
    MobiinstapaperFile huge(write(pdb(book, nullptr, bad), "huge.mobi"));
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    EXPECT_TRUE(huge.record(1).isEmpty());
    bad = offsets;
    bad[2] = bad[1] - 10;
    MobiinstapaperFile backwards(write(pdb(book, nullptr, bad), "back.mobi"));
    ASSERT_TRUE(backwards.open(QIODevice::ReadOnly));
    EXPECT_TRUE(backwards.record(1).isEmpty());
}

TEST_F(MobiFileTest, ExthMetadata)
{
    Book book;
    book.encoding = 1252;
    book.fullName.clear();
    book.exth = {{100, QByteArray::fromHex("e90041")}, {524, "de"}, {105, "Subject"}};
    MobiinstapaperFile latin(write(pdb(book)));
    ASSERT_TRUE(latin.open(QIODevice::ReadOnly));
    EXPECT_EQ(latin.author(), QString(QChar(0xe9)));
    EXPECT_EQ(latin.language(), "de");
    EXPECT_EQ(latin.subject(), "Subject");

    book.exth = {{101, "x", 8}, {100, "Hidden"}};
    MobiinstapaperFile hidden(write(pdb(book), "hidden.mobi"));
    ASSERT_TRUE(hidden.open(QIODevice::ReadOnly));
    EXPECT_EQ(hidden.author(), "");

    book.exthFlags = 0;
    book.exth = {{100, "Author"}, {524, "en"}, {105, "T"}};
    MobiinstapaperFile flagless(write(pdb(book), "flags.mobi"));
    ASSERT_TRUE(flagless.open(QIODevice::ReadOnly));
    EXPECT_EQ(flagless.author(), "");
    EXPECT_EQ(flagless.language(), "");
    EXPECT_EQ(flagless.subject(), "");

    book.exthFlags = 0x40;
    book.fullName = QByteArray(10000, 'n');
    book.fullNameLengthOverride = 10000;
    MobiinstapaperFile longName(write(pdb(book), "long.mobi"));
    ASSERT_TRUE(longName.open(QIODevice::ReadOnly));
    EXPECT_EQ(longName.subject().size(), 4096);
}

TEST_F(MobiFileTest, TextRecordsReusingOneRegionStopAtTheTextCap)
{
    Book book;
    book.compression = 1;
    const QByteArray region(100, 'x');
    for (int i = 0; i < 40; ++i)
        book.textRecords.append(region);
    QList<qint64> offsets;
    pdb(book, &offsets);
    // Every odd text record starts where record 1 does, so the one region is read again and again.
    QList<qint64> reuse = offsets;
    for (int i = 1; i <= 40; i += 2) {
        reuse[i] = offsets[1];
        reuse[i + 1] = offsets[1] + 100;
    }
    MobiinstapaperFile file(write(pdb(book, nullptr, reuse)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 cap = MobiinstapaperFile::maxTextBytes();
    MobiinstapaperFile::maxTextBytes() = 1000;
    const QByteArray text = file.readAll();
    MobiinstapaperFile::maxTextBytes() = cap;
    EXPECT_EQ(text.size(), 1000);
}

} // namespace

// The parser and the plug-in shell.
#include <QJsonObject>
#include <QLocale>
#include <QPluginLoader>
#include <QSignalSpy>

#include "mobiinstapaperreaderparser.h"
#include "tezmon/PluginInterface.h"

namespace {

struct Parsed
{
    QList<Shortcover> shortcovers;
    QList<Volume> volumes;
};

Parsed parseBook(const QString &path)
{
    MobiinstapaperReaderParser parser;
    Parsed parsed;
    QObject::connect(&parser, &ParserInterface::shortcoverParsed, [&](Shortcover &s) {
        EXPECT_TRUE(parsed.volumes.isEmpty());
        parsed.shortcovers.append(s);
    });
    QObject::connect(&parser, &ParserInterface::volumeParsed,
                     [&](Volume &v, const QMap<QString, QVariant> &extra) {
                         EXPECT_TRUE(extra.isEmpty());
                         parsed.volumes.append(v);
                     });
    parser.parse(path);
    return parsed;
}

TEST_F(MobiFileTest, ParserRecords)
{
    Book book;
    book.textRecords = {"text"};
    book.exth = {{100, "Ann Author"}, {524, "fr"}};
    const QString local = write(pdb(book));
    const QString url = "file://" + local;
    const Parsed parsed = parseBook(url);
    ASSERT_EQ(parsed.volumes.size(), 1);
    ASSERT_EQ(parsed.shortcovers.size(), 1);
    const Volume &v = parsed.volumes.first();
    EXPECT_EQ(v.getId(), url);
    EXPECT_EQ(v.getPageCount(), 1);
    EXPECT_EQ(v.getContentType(), ContentTypeBook);
    EXPECT_EQ(v.getTitle(), "A Title");
    EXPECT_TRUE(v.value("description").isValid());
    EXPECT_EQ(v.getAttribution(), "Ann Author");
    EXPECT_EQ(v.getLanguage(), "fr");
    EXPECT_EQ(v.getMimeType(), "application/mobi");
    EXPECT_EQ(v.getPublicationDate().toDateTime(), QFileInfo(local).lastModified());
    EXPECT_EQ(v.getUserID(), "mobi_user");
    EXPECT_FALSE(v.getImageId().isEmpty());
    const Shortcover &s = parsed.shortcovers.first();
    EXPECT_EQ(s.getId(), url + "/shortcover");
    EXPECT_EQ(s.getBookId(), url);
    EXPECT_EQ(s.getContentType(), ContentTypeChapter);
    EXPECT_EQ(s.getVolumeIndex(), 0);
    EXPECT_EQ(s.getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/mobi");
    EXPECT_EQ(s.getUserID(), "mobi_user");

    EXPECT_EQ(parseBook(local).volumes.value(0).getId(), local);
    EXPECT_TRUE(parseBook(write("not a pdb", "x.mobi")).volumes.isEmpty());
    EXPECT_TRUE(parseBook(dir.path() + "/missing.mobi").shortcovers.isEmpty());
}

TEST_F(MobiFileTest, LanguageFromTheTitleWhenTheBookHasNone)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    struct Case
    {
        QByteArray title;
        QByteArray language;
    };
    const Case cases[] = {
        {"\xe3\x81\xb2\xe3\x82\x89\xe3\x81\x8c\xe3\x81\xaa", "ja"},
        {"\xe4\xb8\xad\xe6\x96\x87\xe4\xb9\xa6", "zh"},
        {"Latin Title", "de"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        Book book;
        book.fullName = c.title;
        book.textRecords = {"text"};
        EXPECT_EQ(parseBook(write(pdb(book))).volumes.value(0).getLanguage(), c.language);
    }
    QLocale::setDefault(before);
}

TEST_F(MobiFileTest, CoverOrNullImage)
{
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "PNG");
    Book book;
    book.textRecords = {"text"};
    book.imageRecords = {png};
    Volume volume;
    volume.setId("file://" + write(pdb(book)));
    MobiinstapaperReaderParser parser;
    QSignalSpy images(&parser, &ParserInterface::imageParsed);
    parser.parseCoverImage(volume);
    ASSERT_EQ(images.count(), 1);
    EXPECT_EQ(images.first().at(1).value<QImage>().size(), QSize(4, 4));

    book.imageRecords.clear();
    volume.setId(write(pdb(book), "plain.mobi"));
    parser.parseCoverImage(volume);
    ASSERT_EQ(images.count(), 2);
    EXPECT_TRUE(images.last().at(1).value<QImage>().isNull());
    volume.setId(dir.path() + "/missing.mobi");
    parser.parseCoverImage(volume);
    EXPECT_EQ(images.count(), 2);
}

TEST(MobiPlugin, Identity)
{
    QPluginLoader loader(QStringLiteral(MOBI_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.pelu.tezmon.Mobiinstapaper");
    EXPECT_EQ(meta.value("className").toString(), "MobiinstapaperReaderPlugin");
    auto *plugin = qobject_cast<PluginInterface *>(loader.instance());
    ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.instance()->qt_metacast("MobiinstapaperReaderPlugin"), static_cast<void *>(loader.instance()));
    EXPECT_EQ(plugin->fileExtensions(), QStringList({"*.mobi", "*.prc", "*.azw"}));
    EXPECT_EQ(plugin->mimeTypes(),
              QSet<QByteArray>({"application/x-mobiinstapaper-ebook", "application/mobi"}));
    std::unique_ptr<ParserInterface> parser(plugin->parser());
    ASSERT_NE(parser, nullptr);
    EXPECT_FALSE(parser->prefers("/a.mobi"));
}

} // namespace

// The network layer that serves the book to the web view.
#include <QNetworkReply>
#include <QTextCodec>

#include "TestBus.h"
#include "TezmonTesting.h"
#include "mobinetwork.h"
#include "tezmon/MoltraneProxyFacade.h"

namespace {

struct Fetched
{
    QByteArray body;
    int finished = 0;
    int errorCode = -1;
    QVariant type;
    QVariant length;
    QByteArray systems;
};

Fetched fetch(QNetworkAccessManager &manager, const QUrl &url, QNetworkAccessManager::Operation op =
                                                                    QNetworkAccessManager::GetOperation)
{
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(op == QNetworkAccessManager::PostOperation ? manager.post(request, QByteArray("x"))
                                                                                     : manager.get(request));
    Fetched result;
    QObject::connect(reply.get(), &QNetworkReply::finished, [&] { ++result.finished; });
    QObject::connect(reply.get(), &QNetworkReply::errorOccurred,
                     [&](QNetworkReply::NetworkError e) { result.errorCode = int(e); });
    tezmon::testing::waitFor([&] { return result.finished > 0; }, 20000);
    char chunk[7];
    for (;;) {
        const qint64 n = reply->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        result.body.append(chunk, static_cast<int>(n));
    }
    tezmon::testing::spin(20);
    result.type = reply->header(QNetworkRequest::ContentTypeHeader);
    result.length = reply->header(QNetworkRequest::ContentLengthHeader);
    result.systems = reply->rawHeader(MobiinstapaperNetworkReply::kWritingSystemsHeader);
    return result;
}

TEST(MobiImageTags, Rewriting)
{
    struct Case
    {
        const char *label;
        QByteArray in;
        QByteArray out;
    };
    const QString path = "/books/a b.mobi";
    const Case cases[] = {
        {"value then a space", "<p><img recindex=\"00012\" align=\"left\">x",
         "<p><img src=\"mobi:///books/a b.mobi?recindex=12\" recindex=\"00012\" align=\"left\">x"},
        {"value then >", "<img recindex=\"00012\">", "<img recindex=\"00012\">"},
        {"value then />", "<img recindex=00012/>", "<img recindex=00012/>"},
        {"hirecindex first", "<img hirecindex=\"00005\" recindex=\"00002\" >",
         "<img src=\"mobi:///books/a b.mobi?recindex=5\" hirecindex=\"00005\" recindex=\"00002\" >"},
        {"all zeros", "<img recindex=\"00000\" >", "<img recindex=\"00000\" >"},
        {"no image", "<p>plain</p>", "<p>plain</p>"},
        {"two tags", "<img recindex=\"1\" ><img recindex=\"2\" >",
         "<img src=\"mobi:///books/a b.mobi?recindex=1\" recindex=\"1\" ><img src=\"mobi:///books/a "
         "b.mobi?recindex=2\" recindex=\"2\" >"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MobiinstapaperNetworkReply::rewriteImageTags(c.in, path), c.out);
    }
    // A quote, "?" or "#" in the file name would break the attribute or the URL.
    EXPECT_EQ(MobiinstapaperNetworkReply::rewriteImageTags("<img recindex=\"3\" >", "/b/x\"?#.mobi"),
              "<img src=\"mobi:///b/x%22%3F%23.mobi?recindex=3\" recindex=\"3\" >");
}

class MobiNetworkTest : public MobiFileTest
{
protected:
    void SetUp() override
    {
        bus = std::make_unique<sessionservice::testbus::PrivateBus>();
        ASSERT_TRUE(bus->isUp());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    void startMoltrane()
    {
#ifdef MOLTRANE_PROGRAM
        moltrane = bus->startService(MOLTRANE_PROGRAM, "com.pelu.tezmon.Moltrane");
        ASSERT_NE(moltrane, nullptr);
#else
        GTEST_SKIP() << "moltrane is not part of this build";
#endif
    }
    QString book(const QByteArray &text, const QList<QByteArray> &images = {}, const QString &name = "book.mobi")
    {
        Book b;
        b.compression = 1;
        b.textRecords = {text + "\n"};
        b.imageRecords = images;
        return write(pdb(b), name);
    }
    std::unique_ptr<sessionservice::testbus::PrivateBus> bus;
    std::unique_ptr<QProcess> moltrane;
};

TEST_F(MobiNetworkTest, WithoutTheServiceTheTextIsTakenAsUtf8)
{
    const QString path = book("<html><body>Hello <img recindex=\"00001\" ></body></html>", {"GIF89a..."});
    QNetworkAccessManager previous;
    MobiinstapaperNetworkAccessManager manager(&previous);
    g_log.clear();
    qInstallMessageHandler(capture);
    const Fetched doc = fetch(manager, QUrl::fromLocalFile(path));
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(doc.body, "<html><body>Hello <img src=\"mobi://" + path.toUtf8() +
                            "?recindex=1\" recindex=\"00001\" ></body></html>");
    EXPECT_EQ(doc.type.toString(), "text/html; charset=UTF-8");
    EXPECT_EQ(doc.length.toInt(), doc.body.size());
    EXPECT_TRUE(doc.systems.isEmpty());
    EXPECT_GE(doc.finished, 1);
    ASSERT_FALSE(g_log.filter("not explicitly supported").isEmpty());
    EXPECT_TRUE(g_log.filter("not explicitly supported").first().contains("\"\" not explicitly supported, assuming utf-8."));

    // POST is answered as GET; images are typed by their first bytes.
    const Fetched gif = fetch(manager, QUrl("mobi://" + path + "?recindex=1"), QNetworkAccessManager::PostOperation);
    EXPECT_EQ(gif.body, "GIF89a...");
    EXPECT_EQ(gif.type.toString(), "image/gif");
    const Fetched none = fetch(manager, QUrl("mobi://" + path + "?recindex=7"));
    EXPECT_TRUE(none.body.isEmpty());
    EXPECT_EQ(none.length.toInt(), 0);
    EXPECT_FALSE(none.type.isValid());

    // A style sheet is no book: 203, then finished, no body.
    write("body { }", "style.css");
    const Fetched css = fetch(manager, QUrl::fromLocalFile(dir.path() + "/style.css"));
    EXPECT_EQ(css.errorCode, int(QNetworkReply::ContentNotFoundError));
    EXPECT_TRUE(css.body.isEmpty());
    EXPECT_GE(css.finished, 1);
}

TEST_F(MobiNetworkTest, ImagesTypedByTheirFirstBytes)
{
    const QString path = book("x", {"GIF8", "\xff\xd8\xff", "\x89PNG", "BMxx", "data"});
    MobiinstapaperNetworkAccessManager manager(nullptr);
    const QStringList types = {"image/gif", "image/jpeg", "image/png", "image/bmp", ""};
    for (int i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fetch(manager, QUrl("mobi://" + path + "?recindex=" + QString::number(i + 1))).type.toString(),
                  types.at(i));
    }
    // Without a recindex: image 0, the record before the first image (here the text).
    EXPECT_EQ(fetch(manager, QUrl("mobi://" + path)).body, "x\n");
}

TEST_F(MobiNetworkTest, TheServiceDecidesEncodingAndWritingSystems)
{
    startMoltrane();
    QByteArray latin = "<html><body>";
    for (int i = 0; i < 40; ++i)
        latin += "Caf\xe9 cr\xe8me br\xfbl\xe9" "e, na\xefve fa\xe7" "ade. ";
    latin += "</body></html>";
    MobiinstapaperNetworkAccessManager manager(nullptr);
    const Fetched converted = fetch(manager, QUrl::fromLocalFile(book(latin)));
    EXPECT_TRUE(converted.body.contains("Caf\xc3\xa9 cr\xc3\xa8me"));
    MoltraneProxyFacade detection;
    QStringList expected;
    for (int system : detection.writingSystemsForUTF8Bytes(converted.body))
        expected.append(QString::number(system));
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(converted.systems, expected.join(", ").toUtf8());

    const QByteArray utf8 = "<html><body>Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen, sch\xc3\xb6ne Stra\xc3\x9f" "e.</body></html>";
    EXPECT_EQ(detection.codecForBytes(utf8), "UTF-8");
    EXPECT_EQ(fetch(manager, QUrl::fromLocalFile(book(utf8, {}, "utf8.mobi"))).body, utf8);
}

} // namespace

// The reading view in QtWebKit.
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

#include "mobiinstapaperreader.h"
#include "tezmon/PluginState.h"

namespace {

TEST_F(MobiNetworkTest, TheViewLoadsTheBookWithItsImages)
{
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QString path =
        book("<html><body><p>Mobipocket words appear here</p><img recindex=\"00001\" ></body></html>", {png});
    PluginState state;
    MobiinstapaperReader view(&state, nullptr);
    EXPECT_EQ(view.scheme(), "mobi");
    EXPECT_EQ(view.currentPageNumber(), -1);
    Shortcover chapter;
    chapter.setId(QUrl::fromLocalFile(path).toString());
    view.setContent(chapter);
    QSignalSpy done(&view, &DudidBookReaderBase::doneLoading);
    view.reloadContent();
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return !done.isEmpty() && !view.isLoading(); }, 20000));
    EXPECT_EQ(view.networkAccessManager(), view.webView()->page()->networkAccessManager());
    QWebFrame *frame = view.webView()->page()->mainFrame();
    EXPECT_TRUE(frame->toPlainText().contains("Mobipocket words appear here"));
    ASSERT_TRUE(tezmon::testing::waitFor([&] {
        const QWebElementCollection images = frame->findAllElements("img");
        return images.count() == 1 && images.at(0).geometry().size() == QSize(30, 20);
    }, 20000));
    const QWebElement image = frame->findAllElements("img").at(0);
    EXPECT_TRUE(image.attribute("src").startsWith("mobi://"));
    EXPECT_FALSE(view.webView()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
}

} // namespace

namespace {

// A reply that carries only the header the view reads.
class HeaderReply : public QNetworkReply
{
public:
    explicit HeaderReply(const QByteArray &systems)
    {
        if (!systems.isNull())
            setRawHeader(MobiinstapaperNetworkReply::kWritingSystemsHeader, systems);
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

TEST(MobiView, WritingSystemsFromTheReplyHeader)
{
    MobiinstapaperReader view(nullptr, nullptr);
    HeaderReply none{QByteArray()};
    view.finished(&none);
    EXPECT_TRUE(view.articleWritingSystems().isEmpty());
    HeaderReply two("1, 2");
    view.finished(&two);
    EXPECT_EQ(view.articleWritingSystems(),
              (QList<QFontDatabase::WritingSystem>{QFontDatabase::Latin, QFontDatabase::Greek}));
    HeaderReply odd("3,x, 25");
    view.finished(&odd);
    EXPECT_EQ(view.articleWritingSystems(),
              (QList<QFontDatabase::WritingSystem>{QFontDatabase::Cyrillic, QFontDatabase::Any,
                                                   QFontDatabase::SimplifiedChinese}));
}

} // namespace
