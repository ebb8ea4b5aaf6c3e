// The zim helper over a real ZIM file, and ZimBridge's protocol with scripted helpers.
#include <QApplication>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

#include <functional>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QElapsedTimer>

#include <zim/writer/creator.h>
#include <zim/writer/item.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tezmon/PowerManager.h"
#include "wikipedianetwork.h"
#include "wikipediareader.h"
#include "wikipediareaderparser.h"
#include "zimbridge.h"
#include "tezmon/PluginInterface.h"

namespace {

const QByteArray kMain = "<html><head><title>Main</title></head><body><a href=\"/A/Other\">other</a></body></html>";
const QByteArray kOther = "<html><body>Other article</body></html>";
const QByteArray kImage = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001");

void writeFixture(const QString &path)
{
    zim::writer::Creator creator;
    creator.configIndexing(false, "eng");
    creator.startZimCreation(path.toStdString());
    const zim::writer::Hints front = {{zim::writer::FRONT_ARTICLE, 1}};
    creator.addItem(zim::writer::StringItem::create("A/Main_Page", "text/html", "Main Page", front,
                                                    kMain.toStdString()));
    creator.addItem(zim::writer::StringItem::create("A/Other", "text/html", "Other", front, kOther.toStdString()));
    creator.addItem(zim::writer::StringItem::create("I/logo.png", "image/png", "", zim::writer::Hints(),
                                                    kImage.toStdString()));
    creator.addRedirection("A/Redirect", "Redirect", "A/Other", front);
    creator.setMainPath("A/Main_Page");
    creator.addMetadata("Title", "Test Wiki");
    creator.addMetadata("Creator", "Wiki Authors");
    creator.addMetadata("Publisher", "Pelu");
    creator.addMetadata("Date", "2026-12-17");
    creator.addMetadata("Description", "A small wiki");
    creator.addMetadata("Language", "eng");
    creator.finishZimCreation();
}

// Runs the helper on file with the commands; the answers split at the end markers.
QList<QByteArray> ask(const QString &file, const QList<QByteArray> &commands, int *status = nullptr)
{
    QProcess helper;
    helper.start(ZIM_HELPER_PATH, {file});
    EXPECT_TRUE(helper.waitForStarted(10000));
    for (const QByteArray &c : commands)
        helper.write(c + "\n");
    helper.closeWriteChannel();
    EXPECT_TRUE(helper.waitForFinished(30000));
    if (status != nullptr)
        *status = helper.exitCode();
    QList<QByteArray> result;
    const QByteArray output = helper.readAllStandardOutput();
    int from = 0;
    for (;;) {
        const int at = output.indexOf("___EOF___", from);
        if (at < 0)
            break;
        result.append(output.mid(from, at - from));
        from = at + 9;
    }
    EXPECT_EQ(from, output.size()) << "nothing but answers on standard output";
    return result;
}

class ZimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wiki = dir.path() + "/wiki.zim";
        static bool written = false;
        static QString fixture;
        if (!written) {
            static QTemporaryDir shared;
            fixture = shared.path() + "/wiki.zim";
            writeFixture(fixture);
            written = true;
        }
        QFile::copy(fixture, wiki);
        ZimBridge::setHelperPathForTesting(QString());
        ZimBridge::waitMs() = 30000;
    }
    void TearDown() override
    {
        ZimBridge::setHelperPathForTesting(QString());
        ZimBridge::waitMs() = 30000;
    }
    QString script(const QString &name, const QString &body)
    {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
    QString wiki;
};

TEST_F(ZimTest, TheHelperAnswersTheCommandTable)
{
    int status = -1;
    const QList<QByteArray> answers = ask(wiki,
                                          {"title", "author", "publisher", "date", "description", "language",
                                           "mainurl", "findx A/Main_Page", "findx I/logo.png", "findx A/Redirect",
                                           "findx A/Missing", "search Oth", "quit", "title"},
                                          &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(answers.size(), 12);  // nothing after quit
    EXPECT_EQ(answers.at(0), "Test Wiki");
    EXPECT_EQ(answers.at(1), "Wiki Authors");
    EXPECT_EQ(answers.at(2), "Pelu");
    EXPECT_EQ(answers.at(3), "2026-12-17");
    EXPECT_EQ(answers.at(4), "A small wiki");
    EXPECT_EQ(answers.at(5), "eng");
    EXPECT_EQ(answers.at(6), "A/Main_Page");
    EXPECT_EQ(answers.at(7), kMain);
    EXPECT_EQ(answers.at(8), kImage);
    EXPECT_EQ(answers.at(9), kOther);
    EXPECT_EQ(answers.at(10), "");
    EXPECT_EQ(answers.at(11), "A/Other\n");
}

TEST_F(ZimTest, DamagedFilesAnswerEmpty)
{
    QFile::copy(wiki, dir.path() + "/cut.zim");
    QFile cut(dir.path() + "/cut.zim");
    cut.resize(cut.size() / 2);
    QFile text(dir.path() + "/text.zim");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a zim file");
    text.close();
    for (const QString &file : {dir.path() + "/cut.zim", dir.path() + "/text.zim", dir.path() + "/missing.zim"}) {
        SCOPED_TRACE(file.toStdString());
        int status = -1;
        const QList<QByteArray> answers = ask(file, {"title", "mainurl", "findx A/Other", "search O"}, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(answers.size(), 4);
        for (const QByteArray &a : answers)
            EXPECT_TRUE(a.isEmpty());
    }
}

TEST_F(ZimTest, TheBridgeOverTheRealHelper)
{
    ZimBridge::setHelperPathForTesting(ZIM_HELPER_PATH);
    ZimBridge bridge(dir.path() + "/wiki.zimaa");
    EXPECT_EQ(bridge.filePath(), wiki);
    EXPECT_EQ(bridge.getTitle(), "Test Wiki");
    EXPECT_EQ(bridge.getMainPageUrl(), "A/Main_Page");
    EXPECT_EQ(bridge.getArticle("A/Other"), kOther);
    EXPECT_EQ(bridge.autocomplete("Oth"), QStringList{"A/Other"});
    EXPECT_EQ(bridge.getLanguage(), "eng");
}

TEST_F(ZimTest, BridgeProtocolWithScriptedHelpers)
{
    struct Case
    {
        const char *label;
        QString body;
        QByteArray expected;
    };
    const Case cases[] = {
        {"marker split over two reads", "read c; printf 'ans___E'; sleep 0.2; printf 'OF___'; sleep 5",
         "ans"},
        {"standard error logged, answer unchanged", "read c; echo oops >&2; printf 'x___EOF___'; sleep 5", "x"},
        {"marker alone", "read c; printf '___EOF___'; sleep 5", ""},
        {"helper ends mid-answer", "read c; printf 'partial'", "partial"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ZimBridge::setHelperPathForTesting(script("helper", c.body));
        ZimBridge bridge(wiki);
        EXPECT_EQ(bridge.getMainPageUrl(), c.expected);
    }
    ZimBridge::setHelperPathForTesting(script("nul", "read c; printf 'Wiki\\000rest___EOF___'; sleep 5"));
    EXPECT_EQ(ZimBridge(wiki).getTitle(), "Wiki");
    ZimBridge::setHelperPathForTesting(script("empty", "read c; printf '___EOF___'; sleep 5"));
    EXPECT_TRUE(ZimBridge(wiki).autocomplete("x").isEmpty());
}

TEST_F(ZimTest, WhatTheBridgeSendsAndStarts)
{
    const QString log = dir.path() + "/log";
    ZimBridge::setHelperPathForTesting(script(
        "recorder", QString("echo \"start $*\" >> '%1'\nwhile read c; do echo \"$c\" >> '%1'; printf '___EOF___'; done")
                        .arg(log)));
    {
        ZimBridge bridge(dir.path() + "/books/wiki.zimaa");
        EXPECT_TRUE(bridge.getArticle("A/One\nmainurl").isEmpty());  // a line feed: not sent
        bridge.getArticle(QString::fromUtf8("A/Caf\xc3\xa9"));
        bridge.getTitle();
    }
    {
        ZimBridge unstarted(wiki);  // destroyed without a command: nothing started, nothing sent
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "start " + (dir.path() + "/books/wiki.zim").toUtf8() + "\nfindx A/Caf\xc3\xa9\ntitle\n");

    // No helper: empty answers, and each command tries to start it again.
    ZimBridge::setHelperPathForTesting(dir.path() + "/no-such-helper");
    ZimBridge lost(wiki);
    EXPECT_TRUE(lost.getTitle().isEmpty());
    EXPECT_TRUE(lost.getArticle("A/Other").isEmpty());
    // A helper that has ended is started again by the next command.
    const QString starts = dir.path() + "/starts";
    ZimBridge::setHelperPathForTesting(script("once", QString("echo start >> '%1'\nread c\nprintf 'one'").arg(starts)));
    ZimBridge again(wiki);
    EXPECT_EQ(again.getTitle(), "one");
    EXPECT_EQ(again.getTitle(), "one");
    QFile startLog(starts);
    ASSERT_TRUE(startLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(startLog.readAll(), "start\nstart\n");
}

TEST_F(ZimTest, ASilentHelperIsStoppedAfterTheWait)
{
    ZimBridge::waitMs() = 300;
    ZimBridge::setHelperPathForTesting(script("silent", "read c; printf 'so far'; sleep 60"));
    ZimBridge bridge(wiki);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(bridge.getMainPageUrl(), "so far");
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(ZimTest, TwoBridgesOnTwoThreadsNeverInterleave)
{
    const QString log = dir.path() + "/exchanges";
    // Each exchange writes "begin", pauses, writes "end": overlapping exchanges would interleave.
    ZimBridge::setHelperPathForTesting(script(
        "slow", QString("while read c; do echo \"begin $1\" >> '%1'; sleep 0.05; echo \"end $1\" >> '%1'; "
                        "printf '___EOF___'; done")
                    .arg(log)));
    auto work = [&](const QString &name) {
        ZimBridge bridge(dir.path() + "/" + name);
        for (int i = 0; i < 5; ++i)
            bridge.getTitle();
    };
    std::thread a(work, QStringLiteral("a.zim"));
    std::thread b(work, QStringLiteral("b.zim"));
    a.join();
    b.join();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 20);
    for (int i = 0; i + 1 < 20; i += 2) {
        EXPECT_TRUE(lines.at(i).startsWith("begin"));
        EXPECT_EQ(lines.at(i + 1), "end" + lines.at(i).mid(5));
    }
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

struct Parsed
{
    QList<Shortcover> chapters;
    QList<Volume> books;
};

Parsed parseWith(const QString &path)
{
    WikipediaReaderParser parser;
    Parsed parsed;
    QObject::connect(&parser, &ParserInterface::shortcoverParsed, [&](Shortcover &c) {
        EXPECT_TRUE(parsed.books.isEmpty());
        parsed.chapters.append(c);
    });
    QObject::connect(&parser, &ParserInterface::volumeParsed,
                     [&](Volume &v, const QMap<QString, QVariant> &extra) {
                         EXPECT_TRUE(extra.isEmpty());
                         parsed.books.append(v);
                     });
    parser.parse(path);
    return parsed;
}

TEST_F(ZimTest, ParserRecordsFromTheHelper)
{
    ZimBridge::setHelperPathForTesting(ZIM_HELPER_PATH);
    const QString url = "file://" + wiki;
    const Parsed parsed = parseWith(url);
    ASSERT_EQ(parsed.chapters.size(), 1);
    ASSERT_EQ(parsed.books.size(), 1);
    const Volume &book = parsed.books.first();
    EXPECT_EQ(book.getId(), url);
    EXPECT_EQ(book.getPageCount(), 1);
    EXPECT_EQ(book.getContentType(), ContentTypeBook);
    EXPECT_EQ(book.getAttribute(ATTRIBUTE_TITLE).toString(), "Test Wiki");
    EXPECT_EQ(book.getAttribute(ATTRIBUTE_DESCRIPTION).toString(), "A small wiki");
    EXPECT_EQ(book.getAttribute(ATTRIBUTE_ATTRIBUTION).toString(), "Wiki Authors");
    EXPECT_EQ(book.getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/wikipedia");
    EXPECT_EQ(book.getAttribute(ATTRIBUTE_DATE).toString(), "2026-12-17");
    EXPECT_EQ(book.getAttribute(ATTRIBUTE_LANGUAGE).toString(), "eng");
    EXPECT_EQ(book.getUserID(), "wikipedia_user");
    const Shortcover &chapter = parsed.chapters.first();
    EXPECT_EQ(chapter.getId(), url + "/shortcover");
    EXPECT_EQ(chapter.getBookId(), url);
    EXPECT_EQ(chapter.getContentType(), ContentTypeChapter);
    EXPECT_EQ(chapter.getVolumeIndex(), 0);
    EXPECT_EQ(chapter.getTitle(), "Test Wiki");
    EXPECT_EQ(chapter.getUserID(), "wikipedia_user");

    // ".zimaa" ids are kept while the helper reads the ".zim" file.
    const Parsed split = parseWith(dir.path() + "/wiki.zimaa");
    EXPECT_EQ(split.books.value(0).getId(), dir.path() + "/wiki.zimaa");
    EXPECT_EQ(split.books.value(0).getAttribute(ATTRIBUTE_TITLE).toString(), "Test Wiki");

    // Without a helper the same records, with empty fields.
    ZimBridge::setHelperPathForTesting(dir.path() + "/no-helper");
    const Parsed empty = parseWith(url);
    ASSERT_EQ(empty.books.size(), 1);
    EXPECT_TRUE(empty.books.first().getAttribute(ATTRIBUTE_TITLE).isValid());
    EXPECT_EQ(empty.books.first().getAttribute(ATTRIBUTE_TITLE).toString(), "");
    EXPECT_EQ(empty.chapters.value(0).getTitle(), "");
    EXPECT_EQ(empty.books.first().getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/wikipedia");

    WikipediaReaderParser parser;
    QSignalSpy images(&parser, &ParserInterface::imageParsed);
    parser.parseCoverImage(book);
    EXPECT_EQ(images.count(), 0);
    EXPECT_FALSE(parser.prefers(url));
}

// Reads a reply to its end with reads of at most chunk bytes; the sizes of the reads.
QList<qint64> readInChunks(QNetworkReply *reply, qint64 chunk, QByteArray *body)
{
    QList<qint64> sizes;
    char buffer[64];
    while (reply->bytesAvailable() > 0) {
        const qint64 n = reply->read(buffer, qMin<qint64>(chunk, sizeof buffer));
        if (n <= 0)
            break;
        sizes.append(n);
        body->append(buffer, static_cast<int>(n));
    }
    return sizes;
}

TEST_F(ZimTest, NetworkLayerServesFileUrlsFromTheHelper)
{
    const QString log = dir.path() + "/commands";
    ZimBridge::setHelperPathForTesting(script(
        "net", QString("while read c; do echo \"$c\" >> '%1'; case \"$c\" in\n"
                       "  mainurl) printf 'A/Main___EOF___';;\n"
                       "  'findx A/Main') printf '0123456789___EOF___';;\n"
                       "  'findx A/Other') printf 'other___EOF___';;\n"
                       "  *) printf '___EOF___';;\n"
                       "esac; done")
                   .arg(log)));
    QNetworkAccessManager previous;
    WikipediaNetworkAccessManager manager("file://" + wiki, &previous);
    QSignalSpy mainFinished(&manager, &WikipediaNetworkAccessManager::mainFileFinished);

    auto fetch = [&](const QString &url) {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
        QSignalSpy ready(reply.get(), &QNetworkReply::readyRead);
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QSignalSpy failed(reply.get(), &QNetworkReply::errorOccurred);
        for (int i = 0; i < 200 && ready.isEmpty() && finished.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QByteArray body;
        const QList<qint64> sizes = readInChunks(reply.get(), 4, &body);
        struct Result
        {
            QByteArray body;
            QList<qint64> sizes;
            int finished;
            int failedCode;
            int readyBeforeRead;
            QVariant type;
            QVariant length;
        };
        return Result{body, sizes, int(finished.count()),
                      failed.isEmpty() ? -1 : failed.first().at(0).toInt(),
                      int(ready.count()), reply->header(QNetworkRequest::ContentTypeHeader),
                      reply->header(QNetworkRequest::ContentLengthHeader)};
    };

    const auto main = fetch("file://" + wiki + "/shortcover");
    EXPECT_EQ(main.body, "0123456789");
    EXPECT_EQ(main.sizes, (QList<qint64>{4, 4, 2}));
    EXPECT_EQ(main.finished, 1);
    EXPECT_EQ(main.type.toString(), "text/html");
    EXPECT_EQ(main.length.toInt(), 10);
    EXPECT_EQ(fetch("file://" + wiki + "/A/Other").body, "0123456789");
    EXPECT_EQ(fetch("file:///A/Other").body, "other");
    EXPECT_EQ(fetch("FILE:///A/Other").body, "other");
    fetch(QString::fromUtf8("file:///A/Caf%C3%A9"));

    const auto missing = fetch("file:///A/Missing");
    EXPECT_EQ(missing.failedCode, int(QNetworkReply::ContentNotFoundError));
    EXPECT_EQ(missing.finished, 1);
    EXPECT_EQ(missing.readyBeforeRead, 0);
    EXPECT_TRUE(missing.body.isEmpty());
    EXPECT_GE(mainFinished.count(), 1);

    // Another scheme goes to the standard manager and still counts as outstanding.
    std::unique_ptr<QNetworkReply> other(manager.get(QNetworkRequest(QUrl("data:text/plain,hello"))));
    EXPECT_EQ(manager.outstandingCount(), 1);
        for (int i = 0; i < 200 && !other->isFinished(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    other.reset();

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mainurl\nfindx A/Main\nmainurl\nfindx A/Main\nfindx A/Other\n"
                                         "findx A/Other\nfindx A/Caf\xc3\xa9\nfindx A/Missing\n"));
}

TEST_F(ZimTest, TheViewShowsTheMainPageAndFollowsItsLink)
{
    ZimBridge::setHelperPathForTesting(ZIM_HELPER_PATH);
    const QString url = "file://" + wiki;
    WikipediaReader view(nullptr, nullptr);
    EXPECT_EQ(view.currentPageNumber(), -1);
    Shortcover chapter;
    chapter.setId(url + "/shortcover");
    chapter.setBookId(url);
    view.setContent(chapter);
    QSignalSpy header(&view, &DudidBookReaderBase::setHeaderText);
    view.reloadContent();
    EXPECT_TRUE(view.isLoading());
    EXPECT_FALSE(PowerManager::sharedInstance()->requestSuspend());  // refused while loading
    QWebFrame *frame = view.webView()->page()->mainFrame();
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading() && frame->toPlainText().contains("other"); }));
    EXPECT_TRUE(PowerManager::sharedInstance()->requestSuspend());
    ASSERT_FALSE(header.isEmpty());
    EXPECT_EQ(header.last().at(0).toString(), "Main");
    EXPECT_EQ(view.networkAccessManager(), view.webView()->page()->networkAccessManager());

    // Page guards: one page, so neither way moves.
    EXPECT_EQ(view.currentPageNumber(), 1);
    view.goToPrevPage();
    view.goToNextPage();
    EXPECT_EQ(view.currentPageNumber(), 1);

    // The link loads A/Other through the helper.
    const QWebElement link = frame->findFirstElement("a");
    ASSERT_FALSE(link.isNull());
    view.resize(600, 800);
    view.show();
    QTest::mouseClick(view.webView(), Qt::LeftButton, {}, link.geometry().center());
    ASSERT_TRUE(waitUntil([&] { return frame->toPlainText().contains("Other article"); }));
    EXPECT_EQ(frame->url().path(), "/A/Other");
}

TEST(ZimPlugin, Identity)
{
    QPluginLoader loader(QStringLiteral(ZIM_PLUGIN_PATH));
    EXPECT_EQ(loader.metaData().value("IID").toString(), "com.pelu.tezmon.Wikipedia");
    EXPECT_EQ(loader.metaData().value("className").toString(), "WikipediaReaderPlugin");
    auto *plugin = qobject_cast<PluginInterface *>(loader.instance());
    ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(plugin->fileExtensions(), QStringList({"*.zim", "*.zimaa"}));
    EXPECT_EQ(plugin->mimeTypes(), QSet<QByteArray>({"application/x-Wikipedia-ebook", "application/wikipedia"}));
    std::unique_ptr<ParserInterface> parser(plugin->parser());
    EXPECT_NE(parser, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
