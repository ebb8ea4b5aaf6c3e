#include "TestCommon.h"

#include "pdfsdk/pdfsdk.h"

#include <QDBusConnectionInterface>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

struct Search : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    void SetUp() override { bus.record("search", recorder); }

    // Starts a search and waits for done (or the timeout); returns the result maps.
    QList<QVariantMap> search(const QString &path, const QString &text, int maxResults = 100, bool expectDone = true)
    {
        recorder.messages.clear();
        bus.callNoReply("search", "search", {path, text, maxResults});
        const bool done = waitFor([&] { return !recorder.named("done").isEmpty(); }, expectDone ? 30000 : 1500);
        EXPECT_EQ(done, expectDone) << text.toStdString();
        QList<QVariantMap> out;
        for (const QDBusMessage &m : recorder.named("result"))
            out.append(oneMap(m.arguments().value(0)));
        return out;
    }
};

QString sixPages(PdfHostBus &bus)
{
    Document doc;
    doc.pages.resize(6);
    doc.pages[4].texts = {{72, 100, "Alpha beta gamma. Then Beta again"}, {72, 130, "and BETA once more! End"}};
    doc.pages[1].texts = {{72, 100, "nothing to see here"}};
    const QString path = bus.fixturePath("six.pdf");
    writeCairoPdf(path, doc);
    return path;
}

TEST_F(Search, EveryMatchIsReportedWithItsPageTextModelIndexesAndSentence)
{
    const QString path = sixPages(bus);
    // The expected indexes and sentences come from the layer's text model.
    pdfsdk::PDFDoc doc(path.toUtf8().constData());
    ASSERT_EQ(doc.Load(), 0);
    pdfsdk::TextSearch reference(doc);
    reference.SetStartPage(0);
    reference.SetEndPage(doc.GetPageCount() - 1);
    reference.SetPattern("beta");
    QList<QVariantList> expected;
    while (reference.FindNext())
        expected.append({reference.GetMatchStartCharIndex(), reference.GetMatchEndCharIndex(), reference.GetMatchSentence()});
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(expected[0][2].toString(), "Alpha beta gamma.");
    EXPECT_EQ(expected[2][2].toString(), "Then Beta again and BETA once more!");

    for (const QString &asked : {path, "file://" + path}) {
        const QList<QVariantMap> results = search(asked, "beta", 1);
        ASSERT_EQ(results.size(), 3) << asked.toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(results[i].value("volumeId").toString(), asked);
            EXPECT_EQ(results[i].value("shortcoverId").toString(), asked + "?page=4");
            EXPECT_EQ(results[i].value("start").toInt(), expected[i][0].toInt());
            EXPECT_EQ(results[i].value("end").toInt(), expected[i][1].toInt());
            EXPECT_EQ(results[i].value("text").toString(), expected[i][2].toString());
        }
    }
    EXPECT_EQ(search(path, "BETA").size(), 3);
    EXPECT_EQ(bus.call("search", "isSearching").arguments().value(0), QVariant(false));
    EXPECT_TRUE(search(path, "missing words").isEmpty());
    EXPECT_TRUE(search(path, "").isEmpty());
}

TEST_F(Search, MaxResultsDoesNotLimit)
{
    Document doc;
    doc.pages.resize(1);
    doc.pages[0].texts = {{72, 100, "ten ten ten ten ten"}, {72, 130, "ten ten ten ten ten"}};
    const QString path = bus.fixturePath("ten.pdf");
    ASSERT_TRUE(writeCairoPdf(path, doc));
    EXPECT_EQ(search(path, "ten", 1).size(), 10);
}

TEST_F(Search, BadFilesGiveNoSignalAndTheNextSearchRuns)
{
    writeBadFiles(bus);
    for (const char *name : kBadFiles) {
        EXPECT_TRUE(search(bus.fixturePath(name), "x", 1, false).isEmpty()) << name;
        EXPECT_TRUE(recorder.messages.isEmpty()) << name;
        const QString line = "couldn't load \"" + bus.fixturePath(name) + "\"";
        EXPECT_TRUE(waitFor([&] { return bus.log("search").contains(line); }, 5000)) << name;
    }
    ASSERT_TRUE(writeFile(bus.fixturePath("huge.pdf"),
                          handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"})));
    EXPECT_TRUE(search(bus.fixturePath("huge.pdf"), "x").isEmpty());
    EXPECT_TRUE(search(bus.fixturePath("owner.pdf"), "x").isEmpty()); // opens, ends with done
}

TEST_F(Search, CancelKillsTheProcessAndFreesTheName)
{
    auto process = bus.startDirect({"search"}, "cancel");
    ASSERT_TRUE(waitFor([&] { return bus.ownerPid("search") == uint(process->processId()); }));
    QDBusMessage call = QDBusMessage::createMethodCall("com.pelu.foxit.Search", "/", "com.pelu.foxit.Search", "cancel");
    const QDBusMessage reply = bus.connection().call(call, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << "no reply is sent";
    ASSERT_TRUE(process->waitForFinished(10000));
    EXPECT_EQ(process->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process->exitCode(), 9);
    EXPECT_TRUE(waitFor([&] { return !bus.connection().interface()->isServiceRegistered("com.pelu.foxit.Search").value(); }));
}

} // namespace
