// The plug-in's parser against the real parser service.
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "PdfViewTesting.h"
#include "TezmonTesting.h"
#include "parser/FoxitParser.h"
#include "tezmon/Image.h"
#include "tezmon/ContentStore.h"

namespace {

using pdfhosttest::PdfHostBus;

struct Captured {
    QList<Shortcover> shortcovers;
    QList<Volume> volumes;
    QList<QVariantMap> metadata;
    QList<QImage> images;
};

void capture(ParserInterface *parser, Captured &out)
{
    QObject::connect(parser, &ParserInterface::shortcoverParsed, [&](Shortcover &s) { out.shortcovers.append(s); });
    QObject::connect(parser, &ParserInterface::volumeParsed, [&](Volume &v, const QVariantMap &m) {
        out.volumes.append(v);
        out.metadata.append(m);
    });
    QObject::connect(parser, &ParserInterface::imageParsed,
                     [&](const Volume &, const QImage &image) { out.images.append(image); });
}

QString captureWarnings(const std::function<void()> &run)
{
    static QString *sink = nullptr;
    QString text;
    sink = &text;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (sink)
            sink->append(m + "\n");
    });
    run();
    qInstallMessageHandler(old);
    sink = nullptr;
    return text;
}

TEST(PdfViewParser, ChaptersThenVolumeAndNoReparseOnceStored)
{
    const QString path = pdfviewtest::twelvePageBook();
    const QString url = QStringLiteral("file://") + path;
    std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
    Captured got;
    capture(parser.get(), got);
    parser->parse(url);

    ASSERT_EQ(got.shortcovers.size(), 3);
    ASSERT_EQ(got.volumes.size(), 1);
    const QString id = got.volumes[0].getId();
    const int pages[] = {0, 5, 9};
    for (int i = 0; i < 3; ++i) {
        const Shortcover &s = got.shortcovers[i];
        EXPECT_EQ(QString::fromUtf8(s.getAdobeLocation()), QStringLiteral("%1?page=%2&position=%3").arg(id).arg(pages[i]).arg(i));
        EXPECT_EQ(s.getVolumeIndex(), i);
        EXPECT_EQ(s.getDepth(), 1);
        EXPECT_EQ(s.getContentType(), ContentTypeChapter);
        EXPECT_EQ(s.getUserID(), "adobe_user");
        EXPECT_EQ(s.getBookId(), id);
        EXPECT_EQ(s.getBookTitle(), "Twelve");
    }
    const Volume &v = got.volumes[0];
    EXPECT_EQ(v.getNumPages(), 12);
    EXPECT_EQ(v.getContentType(), ContentTypeBook);
    EXPECT_EQ(v.value("shortcoverCount").toInt(), 3);
    EXPECT_EQ(v.getTitle(), "Twelve");
    EXPECT_EQ(v.getUserID(), "adobe_user");
    EXPECT_EQ(v.getImageId(), Image::cleanId(id));
    for (const char *key : {"pelu.contentID", "pelu.mimeType", "pelu.pageCount", "title", "author", "date",
                            "subject", "producer"})
        EXPECT_TRUE(got.metadata[0].contains(key)) << key;

    // The host stores what it got; a second parse then leaves the book alone.
    VolumeManager::store(v);
    for (const Shortcover &s : got.shortcovers)
        ShortcoverManager::store(s);
    Captured again;
    capture(parser.get(), again);
    const QString warnings = captureWarnings([&] { parser->parse(url); });
    EXPECT_TRUE(warnings.contains("not reparsing")) << warnings.toStdString();
    EXPECT_TRUE(again.shortcovers.isEmpty());
    EXPECT_TRUE(again.volumes.isEmpty());
}

TEST(PdfViewParser, BookWithoutOutlineHasOneChapterAndUnreadableFilesNothing)
{
    const QString path = pdfviewtest::plainBook("plain.pdf", 2);
    std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
    Captured got;
    capture(parser.get(), got);
    parser->parse(path);
    ASSERT_EQ(got.shortcovers.size(), 1);
    EXPECT_EQ(got.shortcovers[0].getVolumeIndex(), 0);
    EXPECT_EQ(got.shortcovers[0].getDepth(), 1);
    EXPECT_TRUE(QString::fromUtf8(got.shortcovers[0].getAdobeLocation()).endsWith("?page=0&position=1"));
    ASSERT_EQ(got.volumes.size(), 1);
    EXPECT_EQ(got.volumes[0].value("shortcoverCount").toInt(), 1);

    pdffixtures::writeFile(PdfHostBus::instance().fixturePath("text.pdf"), "this is not a PDF\n");
    Captured none;
    capture(parser.get(), none);
    const QString warnings = captureWarnings([&] { parser->parse(PdfHostBus::instance().fixturePath("text.pdf")); });
    EXPECT_TRUE(warnings.contains("didn't get any metadata!")) << warnings.toStdString();
    EXPECT_TRUE(none.shortcovers.isEmpty());
    EXPECT_TRUE(none.volumes.isEmpty());
}

TEST(PdfViewParser, CoverIsThePageScaledIntoThePortraitScreenBox)
{
    // The offscreen screen is 800 x 600: the box is 600 x 800.
    const QString path = pdfviewtest::twelvePageBook("cover.pdf");
    std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
    Captured got;
    capture(parser.get(), got);
    Volume volume;
    volume.setId(QStringLiteral("file://") + path);
    parser->parseCoverImage(volume);
    ASSERT_EQ(got.images.size(), 1);
    const QImage cover = got.images[0];
    ASSERT_EQ(cover.size(), QSize(600, 776));
    // The square at (100, 100) points, 100 points wide, is black; the margin is white.
    const double s = 600.0 / 612.0;
    EXPECT_EQ(qGray(cover.pixel(int(150 * s), int(150 * s))), 0);
    EXPECT_GT(qGray(cover.pixel(20, 20)), 200);

    Volume broken;
    broken.setId(PdfHostBus::instance().fixturePath("missing.pdf"));
    parser->parseCoverImage(broken);
    ASSERT_EQ(got.images.size(), 2);
    EXPECT_TRUE(got.images[1].isNull());
}

TEST(PdfViewParser, PublicationDatesAndCoverSizes)
{
    struct DateCase {
        QVariant date;
        QString iso;
    };
    const DateCase dates[] = {
        {QStringList{"D:20120315143000+01'00'"}, "2012-03-15T14:30:00"},
        {QString("D:20120315143000Z"), "2012-03-15T14:30:00"},
        {QStringList{"20120315143000"}, ""},
        {QStringList{"D:2012"}, ""},
        {QStringList{"D:20120315143000", "D:20130101000000"}, ""},
        {QStringList{}, ""},
    };
    for (const DateCase &c : dates)
        EXPECT_EQ(FoxitParser::publicationDate(c.date), c.iso) << c.date.toString().toStdString();

    struct SizeCase {
        QSize screen;
        int w, h;
        QSize cover;
    };
    const SizeCase sizes[] = {
        {{1072, 1448}, 612, 792, {1072, 1387}},
        {{1448, 1072}, 612, 792, {1072, 1387}},
        {{800, 600}, 612, 792, {600, 776}},
        {{800, 600}, 0, 792, {600, 800}},
    };
    for (const SizeCase &c : sizes)
        EXPECT_EQ(FoxitParser::coverSize(c.screen, c.w, c.h), c.cover);

    FoxitParser parser;
    EXPECT_FALSE(parser.prefers("x.pdf"));
    EXPECT_FALSE(parser.prefers(QString()));
}

// The parser service as a script: fixed answers, errors where the table says so.
class ScriptedParser : public QDBusVirtualObject
{
public:
    QMap<QString, QVariantList> answers; // an empty list answers with an error
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QVariantList answer = answers.value(message.member());
        connection.send(answer.isEmpty() ? message.createErrorReply(QDBusError::Failed, "scripted")
                                         : message.createReply(answer));
        return true;
    }
};

class ScriptedParserBus
{
public:
    explicit ScriptedParserBus(const QMap<QString, QVariantList> &answers)
    {
        PdfHostBus::instance();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        parser.answers = answers;
        thread.start();
        parser.moveToThread(&thread);
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("scripted-parser")));
        connection->registerVirtualObject(QStringLiteral("/"), &parser);
        connection->registerService(QStringLiteral("com.pelu.foxit.Parser"));
    }
    ~ScriptedParserBus()
    {
        connection->unregisterService(QStringLiteral("com.pelu.foxit.Parser"));
        connection->unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QStringLiteral("scripted-parser"));
        thread.quit();
        thread.wait();
        parser.moveToThread(QThread::currentThread());
    }
    ScriptedParser parser;
    QThread thread;
    std::unique_ptr<QDBusConnection> connection;
};

TEST(PdfViewParser, ScriptedMetadataFillsTheRecordsAndAFailedCoverIsNull)
{
    const QVariantMap metadata{{"pelu.contentID", "/books/x.pdf"},
                               {"pelu.mimeType", QByteArray("application/pdf")},
                               {"pelu.pageCount", 3},
                               {"title", QStringList{"Main", "Sub"}},
                               {"author", QStringList{"A. One", "B. Two"}},
                               {"date", QStringList{"D:20120315143000+01'00'"}},
                               {"subject", QStringList{"S1", "S2"}},
                               {"producer", QStringList{"P"}}};
    const QList<QVariantMap> toc{{{"id", "/books/x.pdf?page=0&position=1"},
                                  {"location", "/books/x.pdf?page=0&position=1"},
                                  {"title", QStringList{"Main"}},
                                  {"position", 0},
                                  {"depth", 1}}};
    ScriptedParserBus bus({{"parseBookMetadata", {metadata}},
                           {"parseTableOfContents", {QVariant::fromValue(toc)}},
                           {"parseCoverSize", {true, 612, 792}}});
    std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
    Captured got;
    capture(parser.get(), got);
    parser->parse("/books/x.pdf");
    ASSERT_EQ(got.volumes.size(), 1);
    const Volume &v = got.volumes[0];
    EXPECT_EQ(v.getTitle(), "Main");
    EXPECT_EQ(v.value("subtitle").toByteArray(), QByteArray("Sub"));
    EXPECT_EQ(v.getAttribution(), "A. One, B. Two");
    EXPECT_EQ(v.getPublicationDate().toString(), "2012-03-15T14:30:00");
    EXPECT_EQ(v.getDescription(), "S1, S2");
    EXPECT_EQ(v.getPublisher(), "P");
    EXPECT_EQ(v.getNumPages(), 3);
    EXPECT_EQ(v.value("shortcoverCount").toInt(), 1);
    ASSERT_EQ(got.shortcovers.size(), 1);
    EXPECT_EQ(got.shortcovers[0].getVolumeIndex(), 0);
    EXPECT_EQ(got.shortcovers[0].getDepth(), 1);
    EXPECT_TRUE(QString::fromUtf8(got.shortcovers[0].getAdobeLocation()).endsWith("?page=0&position=1"));

    // The service sized the cover but could not draw it: no cover, not the surface's leftovers.
    Volume volume;
    volume.setId("/books/x.pdf");
    parser->parseCoverImage(volume);
    ASSERT_EQ(got.images.size(), 1);
    EXPECT_TRUE(got.images[0].isNull());
}

} // namespace
