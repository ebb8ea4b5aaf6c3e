#include "TestCommon.h"

#include "pdfsdk/pdfsdk.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <sys/stat.h>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

// Six letter pages; page 0 carries markup, links and a note, each with its name (NM).
QByteArray annotatedPdf()
{
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"};
    for (int i = 0; i < 6; ++i) {
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]";
        if (i == 0)
            page += " /Annots [9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R]";
        if (i == 1)
            page += " /Annots [17 0 R]";
        objects.append(page + " >>");
    }
    objects += {
        "<< /Type /Annot /Subtype /Highlight /Rect [100 500 200 520] /QuadPoints [100 520 200 520 100 500 200 500] /NM (h1) >>",
        "<< /Type /Annot /Subtype /Ink /Rect [100 100 150 150] /InkList [[100 100 150 150]] /NM (k1) >>",
        "<< /Type /Annot /Subtype /Underline /Rect [100 400 200 420] /QuadPoints [100 420 200 420 100 400 200 400] /NM (u1) >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A << /S /URI /URI (https://example.org/a) >> /NM (l1) >>",
        "<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /NM (n1) >>",
        "<< /Type /Annot /Subtype /Link /Rect [60 10 100 50] /A << /S /Launch /F (run.sh) >> /NM (l2) >>",
        "<< /Type /Annot /Subtype /Link /Rect [110 10 150 50] /Dest [8 0 R /Fit] /NM (l3) >>",
        "<< /Type /Annot /Subtype /Highlight /Rect [100 600 200 620] /QuadPoints [100 620 200 620 100 600 200 600] /NM (h2) >>",
        "<< /Type /Annot /Subtype /Ink /Rect [100 100 150 150] /InkList [[100 100 150 150]] /NM (k2) >>",
    };
    return handWrittenPdf(objects);
}

// Annotation types by unique ID, page by page, as poppler reads the file back.
QMap<QString, int> typesIn(const QString &path, int page)
{
    QMap<QString, int> out;
    pdfsdk::PDFDoc doc(path.toUtf8().constData());
    if (doc.Load() != 0)
        return out;
    pdfsdk::PDFPage p = doc.GetPage(page);
    for (int i = 0; i < p.GetAnnotCount(); ++i)
        out.insert(p.GetAnnot(i).GetUniqueID(), p.GetAnnot(i).GetType());
    return out;
}

struct Annotations : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    QString path;
    void SetUp() override
    {
        registerTypes();
        bus.record("reader", recorder);
        path = bus.fixturePath("annotated.pdf");
        ASSERT_TRUE(writeFile(path, annotatedPdf()));
    }
    QVariant call(const QString &member, const QVariantList &args = {})
    {
        const QDBusMessage reply = bus.call("reader", member, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member.toStdString();
        return reply.arguments().value(0);
    }
    // Waits for the expected number of the signal, then a little longer for extra ones.
    QList<QDBusMessage> signalsNamed(const QString &name, int expected = 1, int settleMs = 200)
    {
        waitFor([&] { return recorder.named(name).size() >= expected; }, 15000);
        waitFor([] { return false; }, settleMs);
        return recorder.named(name);
    }
    void open()
    {
        ASSERT_EQ(call("load", {path}), QVariant(true));
        ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
        ASSERT_EQ(call("updateEnvironmentMatrix", {612, 792, false}), QVariant(true));
        signalsNamed("repaint");
        recorder.messages.clear();
    }
};

TEST_F(Annotations, LinksGoToPagesAndAddresses)
{
    open();
    EXPECT_EQ(call("handleBookmarkAtPoint", {30, 760}), QVariant(true)); // URI link
    const QList<QDBusMessage> urls = signalsNamed("navigateToURL");
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].arguments(), (QVariantList{"https://example.org/a", ""}));

    EXPECT_EQ(call("handleBookmarkAtPoint", {80, 760}), QVariant(false)); // launch
    EXPECT_TRUE(waitFor([&] { return bus.log("reader").contains("skipping 4"); }, 5000));
    EXPECT_EQ(call("handleBookmarkAtPoint", {400, 200}), QVariant(false)); // nothing there
    EXPECT_EQ(call("currentPage").toInt(), 0);

    recorder.messages.clear();
    EXPECT_EQ(call("handleBookmarkAtPoint", {130, 760}), QVariant(true)); // go to page 5
    EXPECT_EQ(call("currentPage").toInt(), 5);
    const QList<QDBusMessage> repaints = signalsNamed("repaint");
    ASSERT_EQ(repaints.size(), 1);
    EXPECT_EQ(repaints[0].arguments().mid(0, 4), (QVariantList{0, 0, 611, 791}));
}

TEST_F(Annotations, RemovingHighlightsByIdAndAll)
{
    open();
    EXPECT_EQ(call("removeHighlight", {QVariantMap{{"ids", "zz,yy"}, {"pageNo", 0}}}), QVariant(false));
    EXPECT_EQ(call("isModified"), QVariant(false));
    EXPECT_EQ(call("removeHighlight", {QVariantMap{{"ids", "h1"}, {"pageNo", 9}}}), QVariant(false));
    EXPECT_TRUE(signalsNamed("annotationDeleted", 0).isEmpty());

    EXPECT_EQ(call("removeHighlight", {QVariantMap{{"ids", "h1,l1"}, {"pageNo", 0}}}), QVariant(true));
    const QList<QDBusMessage> deleted = signalsNamed("annotationDeleted");
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0].arguments(), (QVariantList{"h1,l1"}));
    EXPECT_EQ(call("isModified"), QVariant(true));

    EXPECT_EQ(call("removeAllHighlights"), QVariant(true));
    EXPECT_EQ(signalsNamed("annotationsDeleted").size(), 1);

    struct stat before {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &before), 0);
    EXPECT_EQ(call("unload"), QVariant(true));
    struct stat after {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "replaced through a new file";
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter("annotated").size(), 1);
    EXPECT_EQ(QProcess::execute("qpdf", {"--check", path}), 0);

    // Ink and highlights are gone from every page; underline, links and the note stay.
    const QMap<QString, int> page0 = typesIn(path, 0);
    EXPECT_EQ(page0.keys(), (QStringList{"l2", "l3", "n1", "u1"}));
    EXPECT_TRUE(typesIn(path, 1).isEmpty());

    // Nothing left to remove: still a signal, still modified.
    ASSERT_EQ(call("load", {path}), QVariant(true));
    recorder.messages.clear();
    EXPECT_EQ(call("removeAllHighlights"), QVariant(true));
    EXPECT_EQ(signalsNamed("annotationsDeleted").size(), 1);
    EXPECT_EQ(call("isModified"), QVariant(true));
}

TEST_F(Annotations, AnswersWithoutADocument)
{
    EXPECT_EQ(call("handleBookmarkAtPoint", {1, 1}), QVariant(false));
    EXPECT_EQ(call("setHighlightColor", {3}), QVariant(false));
    EXPECT_EQ(call("removeAllHighlights"), QVariant(false));
    EXPECT_EQ(call("highlightSearchResult", {QVariantMap{{"start", 1}}}), QVariant(false));
    const QList<QVariantMap> two = {{{"a", 1}, {"b", "x"}}, {{"c", 2.5}}};
    EXPECT_EQ(call("addHighlights", {QVariant::fromValue(two)}), QVariant(false));
    ASSERT_EQ(call("load", {path}), QVariant(true));
    EXPECT_EQ(call("setHighlightColor", {3}), QVariant(true));
    EXPECT_EQ(call("addHighlights", {QVariant::fromValue(two)}), QVariant(true));
    // Both records arrived as maps whose values kept their types.
    EXPECT_TRUE(waitFor([&] {
        return bus.log("reader").contains("addHighlights(const QList<QMap<QString, QVariant> >&) 2 a:int b:QString | c:double");
    }, 5000)) << bus.log("reader").toStdString();
    EXPECT_EQ(call("unhighlightSearchResult"), QVariant(true));
    EXPECT_EQ(call("isModified"), QVariant(false));
    call("getPageAnnotations", {3});
    EXPECT_TRUE(waitFor([&] { return bus.log("reader").contains("Page is not parsed or the index is wrong."); }, 5000));
    EXPECT_TRUE(signalsNamed("pageAnnotations", 0).isEmpty());
}

TEST_F(Annotations, PreviewsCutAndCentreThePage)
{
    Document doc;
    doc.pages.resize(2);
    doc.pages[0].blackRects.push_back(QRectF(0, 0, 612, 792));
    const QString black = bus.fixturePath("black.pdf");
    ASSERT_TRUE(writeCairoPdf(black, doc));

    call("preview", {black, "p0", 0, 306, 396, 306, 600, 0});
    ASSERT_TRUE(waitFor([&] { return !recorder.named("previewFailed").isEmpty(); }, 5000)) << "no document yet";
    ASSERT_EQ(call("load", {black}), QVariant(true));
    recorder.messages.clear();

    call("preview", {black, "p1", 0, 306, 396, 306, 600, 0});
    call("preview", {black, "p2", 0, 306, 396, 306, 200, 396});
    call("preview", {black, "p3", 0, 200, 259, 306, 600, 0});
    ASSERT_TRUE(waitFor([&] { return recorder.named("previewReady").size() == 3; }, 10000));
    const QList<QDBusMessage> ready = recorder.named("previewReady");
    EXPECT_EQ(ready[0].arguments().value(1).toString(), "p1");
    EXPECT_EQ(ready[1].arguments().value(1).toString(), "p2");
    EXPECT_EQ(ready[0].arguments().value(0).toString(), black);

    QImage tall = QImage::fromData(ready[0].arguments().value(2).toByteArray(), "PNG");
    ASSERT_EQ(tall.size(), QSize(306, 600));
    for (const auto &[row, gray] : std::vector<std::pair<int, int>>{{0, 255}, {101, 255}, {102, 0}, {300, 0}, {497, 0}, {498, 255}, {599, 255}})
        EXPECT_EQ(qGray(tall.pixel(150, row)), gray) << "row " << row;

    QImage cut = QImage::fromData(ready[1].arguments().value(2).toByteArray(), "PNG");
    ASSERT_EQ(cut.size(), QSize(306, 200));
    EXPECT_EQ(qGray(cut.pixel(150, 0)), 0);   // starts at the page's middle line
    EXPECT_EQ(qGray(cut.pixel(150, 197)), 0); // the page's lower half fills 198 rows
    EXPECT_EQ(qGray(cut.pixel(150, 199)), 255);

    QImage narrow = QImage::fromData(ready[2].arguments().value(2).toByteArray(), "PNG");
    ASSERT_EQ(narrow.size(), QSize(306, 600));
    EXPECT_EQ(qGray(narrow.pixel(52, 300)), 255); // centred across: (305 / 2) - (199 / 2) = 53
    EXPECT_EQ(qGray(narrow.pixel(53, 300)), 0);
    EXPECT_EQ(qGray(narrow.pixel(252, 300)), 0);
    EXPECT_EQ(qGray(narrow.pixel(253, 300)), 255);

    recorder.messages.clear();
    const QList<QVariantList> refused = {{black, "f1", 2, 306, 396, 306, 600, 0},
                                         {black, "f2", -1, 306, 396, 306, 600, 0},
                                         {black, "f3", 0, 306, 396, 0, 600, 0},
                                         {black, "f4", 0, 306, 396, 306, 100000, 0},
                                         {black, "f5", 0, 0, 396, 306, 600, 0}};
    for (const QVariantList &args : refused)
        call("preview", args);
    ASSERT_TRUE(waitFor([&] { return recorder.named("previewFailed").size() == 5; }, 5000));
    EXPECT_TRUE(recorder.named("previewReady").isEmpty());
}

} // namespace
