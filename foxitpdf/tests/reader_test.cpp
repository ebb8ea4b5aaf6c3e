#include "TestCommon.h"

#include "pdfsdk/pdfsdk.h"
#include "tezmon/FoxitPixmapSurface.h"

#include <QDBusPendingCall>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

struct Reader : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    void SetUp() override
    {
        registerTypes();
        bus.record("reader", recorder);
    }
    QVariant call(const QString &member, const QVariantList &args = {})
    {
        const QDBusMessage reply = bus.call("reader", member, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member.toStdString();
        return reply.arguments().value(0);
    }
    // The repaint signals: waits for the expected number (slow machines paint slowly), then
    // a little longer so that an unexpected extra one shows too.
    QList<QVariantList> repaints(int expected, int settleMs = 200, int timeoutMs = 15000)
    {
        waitFor([&] { return recorder.named("repaint").size() >= expected; }, timeoutMs);
        waitFor([] { return false; }, settleMs);
        QList<QVariantList> out;
        for (const QDBusMessage &m : recorder.named("repaint"))
            out.append(m.arguments());
        recorder.messages.clear();
        return out;
    }
    // A 612 x 792 letter page with a black square from (100, 100) to (200, 200), y down,
    // and a line of text; five pages in all.
    QString book()
    {
        Document doc;
        for (int i = 0; i < 5; ++i) {
            pdffixtures::Page page;
            page.blackRects.push_back(QRectF(100, 100, 100, 100));
            page.texts = {{72, 300, "Reading words here", 24}};
            doc.pages.push_back(page);
        }
        const QString path = bus.fixturePath("book.pdf");
        writeCairoPdf(path, doc);
        return path;
    }
};

QList<int> ints(const QVariant &v)
{
    QList<int> out;
    if (v.canConvert<QDBusArgument>())
        v.value<QDBusArgument>() >> out;
    return out;
}

TEST_F(Reader, LoadingSetsTheNaturalSizeOnce)
{
    EXPECT_EQ(ints(call("naturalSize")), (QList<int>{-1, -1}));
    EXPECT_EQ(call("mimeType").toString(), "unknown");
    ASSERT_TRUE(writeFile(bus.fixturePath("odd.pdf"), pdfWithMediaBox("0 0 612.9 792.4")));
    EXPECT_EQ(call("load", {"file://" + bus.fixturePath("odd.pdf")}), QVariant(true));
    EXPECT_EQ(ints(call("naturalSize")), (QList<int>{612, 792}));
    EXPECT_EQ(call("mimeType").toString(), "application/pdf");
    EXPECT_EQ(call("totalPages").toInt(), 1);

    const QString path = book();
    EXPECT_EQ(call("load", {path}), QVariant(true));
    EXPECT_EQ(call("updateDspTransform", {0.0, 0.0}), QVariant(false)); // no surface, no viewport
    EXPECT_EQ(call("navigateToPage", {2}), QVariant(true));
    EXPECT_EQ(call("updateEnvironmentMatrix", {600, 800, false}), QVariant(true));
    EXPECT_EQ(repaints(1).size(), 1);
    EXPECT_EQ(call("updateDspTransform", {0.0, 0.0}), QVariant(false)); // still no viewport
    // The same URL again reloads nothing: page and surface stay.
    EXPECT_EQ(call("load", {path}), QVariant(true));
    EXPECT_EQ(call("currentPage").toInt(), 2);
    EXPECT_EQ(call("scheduleRepaint", {0, 0, 10, 10}), QVariant(true));
    struct stat before {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &before), 0);
    EXPECT_EQ(call("unload"), QVariant(true));
    EXPECT_EQ(call("totalPages").toInt(), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "nothing changed, nothing written";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(Reader, TheSurfaceShowsThePageAfterOneRepaint)
{
    const QString path = book();
    ASSERT_EQ(call("load", {path}), QVariant(true));
    ASSERT_EQ(call("navigateToPage", {1}), QVariant(true));
    EXPECT_TRUE(repaints(0).isEmpty()); // no surface yet
    ASSERT_EQ(call("updateEnvironmentMatrix", {600, 800, false}), QVariant(true));
    EXPECT_EQ(repaints(1), (QList<QVariantList>{{0, 0, 599, 799, 612, 792, 600, 800, 1, 5}}));
    FoxitPixmapSurface surface("reader", QSize(600, 800), false);
    ASSERT_TRUE(surface.isValid());
    ASSERT_TRUE(surface.lock());
    const QImage image = surface.getImage();
    EXPECT_EQ(qGray(image.pixel(147, 151)), 0);             // inside the square
    EXPECT_EQ(qGray(image.pixel(100, 104)), 0);
    EXPECT_EQ(qGray(image.pixel(50, 50)), 255);             // page, outside it
    EXPECT_EQ(qGray(image.pixel(210, 151)), 255);
    surface.unlock();

    // A partial repaint maps the page onto its rectangle and leaves the rest as it was.
    EXPECT_EQ(call("scheduleRepaint", {300, 0, 599, 399}), QVariant(true));
    EXPECT_EQ(repaints(1), (QList<QVariantList>{{300, 0, 599, 399, 612, 792, 600, 800, -1, -1}}));
    EXPECT_EQ(qGray(image.pixel(370, 75)), 0);   // the square, squeezed into the rectangle
    EXPECT_EQ(qGray(image.pixel(500, 300)), 255);
    EXPECT_EQ(qGray(image.pixel(147, 151)), 0);  // outside it: untouched
    EXPECT_EQ(qGray(image.pixel(147, 600)), 255);

    EXPECT_EQ(call("updateEnvironmentMatrix", {600, 800, false}), QVariant(true));
    EXPECT_TRUE(repaints(0).isEmpty());
    EXPECT_EQ(call("updateEnvironmentMatrix", {306, 396, false}), QVariant(true));
    EXPECT_EQ(repaints(1), (QList<QVariantList>{{0, 0, 305, 395, 612, 792, 306, 396, 1, 5}}));
    FoxitPixmapSurface smaller("reader", QSize(306, 396), false);
    ASSERT_TRUE(smaller.isValid());
    EXPECT_EQ(qGray(smaller.getImage().pixel(75, 75)), 0);
    EXPECT_EQ(qGray(smaller.getImage().pixel(25, 25)), 255);
}

TEST_F(Reader, RepaintRequestsAreClampedAndCoalesced)
{
    ASSERT_EQ(call("load", {book()}), QVariant(true));
    ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
    ASSERT_EQ(call("updateEnvironmentMatrix", {600, 800, false}), QVariant(true));
    repaints(1);
    EXPECT_EQ(call("scheduleRepaint", {-5, -5, 10000, 10000}), QVariant(true));
    EXPECT_EQ(repaints(1), (QList<QVariantList>{{0, 0, 599, 799, 612, 792, 600, 800, 0, 5}}));
    EXPECT_EQ(call("scheduleRepaint", {500, 0, 100, 10}), QVariant(false));
    EXPECT_TRUE(repaints(0).isEmpty());
    EXPECT_EQ(call("scheduleRepaint", {10, 20, 30, 40}), QVariant(true));
    EXPECT_EQ(repaints(1), (QList<QVariantList>{{10, 20, 30, 40, 612, 792, 600, 800, -1, -1}}));

    // Three requests that reach the service while it paints a large surface are handled
    // before its loop turns again: one paint of their union follows the large one.
    ASSERT_EQ(call("updateEnvironmentMatrix", {4000, 5000, false}), QVariant(true));
    QList<QDBusPendingCall> pending;
    const QList<QVariantList> rects = {{10, 10, 20, 20}, {100, 5, 120, 30}, {50, 200, 60, 210}};
    for (const QVariantList &r : rects) {
        QDBusMessage m = QDBusMessage::createMethodCall("com.pelu.foxit.Reader", "/", "com.pelu.foxit.Reader",
                                                        "scheduleRepaint");
        m.setArguments(r);
        pending.append(bus.connection().asyncCall(m));
    }
    for (QDBusPendingCall &p : pending)
        p.waitForFinished();
    const QList<QVariantList> painted = repaints(2, 300, 5000);
    // Requests that reach the service before the large paint starts join it; the rest
    // come in one paint of their union, never one each.
    ASSERT_GE(painted.size(), 1);
    ASSERT_LE(painted.size(), 2);
    EXPECT_EQ(painted[0].mid(0, 4), (QVariantList{0, 0, 3999, 4999}));
    if (painted.size() == 2) {
        const QList<QVariantList> unions = {{10, 5, 120, 210}, {50, 5, 120, 210}, {50, 200, 60, 210}};
        EXPECT_TRUE(unions.contains(painted[1].mid(0, 4))) << painted[1][0].toInt() << "," << painted[1][1].toInt();
        EXPECT_EQ(painted[1].mid(4), (QVariantList{612, 792, 4000, 5000, -1, -1}));
    }
}

TEST_F(Reader, NavigationStaysInsideTheDocument)
{
    const QString path = book();
    ASSERT_EQ(call("load", {path}), QVariant(true));
    EXPECT_EQ(call("previousPage"), QVariant(false));
    EXPECT_EQ(call("navigateToPage", {5}), QVariant(false));
    EXPECT_EQ(call("navigateToPage", {-1}), QVariant(false));
    EXPECT_EQ(call("currentPage").toInt(), 0);
    EXPECT_EQ(call("navigateToLocation", {path + "?page=3"}).toString(), path + "?page=3");
    EXPECT_EQ(call("currentPage").toInt(), 3);
    EXPECT_EQ(call("nextPage"), QVariant(true));
    EXPECT_EQ(call("nextPage"), QVariant(false));
    EXPECT_EQ(call("currentPage").toInt(), 4);
    EXPECT_EQ(call("navigateToLocation", {path + "?page=abc&position=2"}).toString(), path + "?page=abc&position=2");
    EXPECT_EQ(call("currentPage").toInt(), 0);
}

TEST_F(Reader, WordSelectionMapsThroughTheDisplayTransform)
{
    const QString path = book();
    ASSERT_EQ(call("load", {path}), QVariant(true));
    ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
    EXPECT_EQ(call("setViewport", {600, 800}), QVariant(true));
    ASSERT_EQ(call("updateEnvironmentMatrix", {1200, 1600, false}), QVariant(true));
    ASSERT_EQ(call("updateDspTransform", {10.0, 20.0}), QVariant(true));

    // Surface point -> page point: (x - 10) / 2 * 612 / 600, 792 - (y - 20) / 2 * 792 / 800.
    // The word "words" from the layer's text model, in page space:
    pdfsdk::PDFDoc doc(path.toUtf8().constData());
    ASSERT_EQ(doc.Load(), 0);
    pdfsdk::PDFPage page = doc.GetPage(0);
    page.StartParse().Continue();
    pdfsdk::TextPage text(page);
    const int at = int(text.text().indexOf("words"));
    ASSERT_GE(at, 0);
    const pdfsdk::FloatRect first = text.GetCharInfo(at).char_box, last = text.GetCharInfo(at + 4).char_box;
    auto toSurfaceX = [](double px) { return 10 + px * 600.0 / 612.0 * 2; };
    auto toSurfaceY = [](double py) { return 20 + (792 - py) * 800.0 / 792.0 * 2; };
    const double cx = toSurfaceX((first.left + last.right) / 2), cy = toSurfaceY((first.bottom + first.top) / 2);

    EXPECT_EQ(call("selectWordAtPoint", {int(cx), int(cy), true}), QVariant(true));
    EXPECT_EQ(call("hasSelection"), QVariant(true));
    EXPECT_EQ(oneMap(call("textFromSelection")), (QVariantMap{{"text", "words"}}));
    const QList<QVariantMap> ends = mapList(call("selectionEndPoints"));
    ASSERT_EQ(ends.size(), 2);
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_NEAR(ends[0].value("xMin").toDouble(), toSurfaceX(first.left), 2);
    EXPECT_NEAR(ends[0].value("xMax").toDouble(), toSurfaceX(last.right), 2);
    EXPECT_NEAR(ends[0].value("yMin").toDouble(), toSurfaceY(first.top), 2);
    EXPECT_NEAR(ends[0].value("yMax").toDouble(), toSurfaceY(last.bottom), 2);
    // The corners of the page: (10, 20) is its upper left, (1210, 1620) its lower right.
    EXPECT_NEAR(toSurfaceX(0), 10, 1e-9);
    EXPECT_NEAR(toSurfaceY(792), 20, 1e-9);
    EXPECT_NEAR(toSurfaceX(612), 1210, 1e-9);
    EXPECT_NEAR(toSurfaceY(0), 1620, 1e-9);

    EXPECT_EQ(call("selectWordAtPoint", {1150, 1550, true}), QVariant(false));
    EXPECT_TRUE(waitFor([&] { return bus.log("reader").contains("no word at 1150 1550"); }, 5000));
    EXPECT_EQ(oneMap(call("textFromSelection")), (QVariantMap{{"text", "words"}}));
    EXPECT_EQ(oneMap(call("updateSelection", {1, 2, true, false, true})),
              (QVariantMap{{"updated", false}, {"flipped", false}}));
    EXPECT_EQ(call("clearSelection"), QVariant(true));
    EXPECT_EQ(call("hasSelection"), QVariant(false));
    EXPECT_TRUE(oneMap(call("textFromSelection")).isEmpty());
    EXPECT_TRUE(mapList(call("selectionEndPoints")).isEmpty());
    EXPECT_EQ(call("selectBetweenPoints", {1, 2, 3, 4, true}), QVariant(true));
    EXPECT_EQ(call("selectionIntersectsSpan", {QVariant::fromValue(QList<QVariantMap>()), "x"}).toString(), "");
}

TEST_F(Reader, DisabledNativeAnnotationsAreNotPainted)
{
    // A wide ink stroke across an empty page.
    const QString path = bus.fixturePath("inked.pdf");
    ASSERT_TRUE(writeFile(path, handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                                                "<< /Type /Annot /Subtype /Ink /NM (k) /Rect [50 350 550 450] /C [0 0 0] "
                                                "/BS << /W 40 >> /InkList [[60 400 540 400]] >>"})));
    for (const bool disabled : {false, true}) {
        ASSERT_EQ(call("load", {path}), QVariant(true));
        call("disableNativeAnnotations", {disabled});
        ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
        ASSERT_EQ(call("updateEnvironmentMatrix", {612, 792, false}), QVariant(true));
        ASSERT_EQ(repaints(1).size(), 1);
        FoxitPixmapSurface surface("reader", QSize(612, 792), false);
        ASSERT_TRUE(surface.isValid());
        EXPECT_EQ(qGray(surface.getImage().pixel(300, 392)), disabled ? 255 : 0) << "disabled " << disabled;
        EXPECT_EQ(call("unload"), QVariant(true));
    }
}

TEST_F(Reader, AnImageOnlyPageHasNoText)
{
    Document doc;
    doc.pages.resize(1);
    doc.pages[0].blackRects.push_back(QRectF(10, 10, 100, 100));
    ASSERT_TRUE(writeCairoPdf(bus.fixturePath("image.pdf"), doc));
    ASSERT_EQ(call("load", {bus.fixturePath("image.pdf")}), QVariant(true));
    ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
    EXPECT_EQ(call("selectWordAtPoint", {20, 20, true}), QVariant(false));
    EXPECT_TRUE(waitFor([&] { return bus.log("reader").contains("empty TextPage"); }, 5000));
}

TEST_F(Reader, BadFilesDoNotLoadAndTheNextCallIsServed)
{
    writeBadFiles(bus);
    for (const char *name : kBadFiles) {
        EXPECT_EQ(call("load", {bus.fixturePath(name)}), QVariant(false)) << name;
        const QString line = "bool FoxitReaderService::loadPdfDoc(const char*) couldn't load " + bus.fixturePath(name);
        EXPECT_TRUE(waitFor([&] { return bus.log("reader").contains(line); }, 5000)) << name;
        EXPECT_EQ(call("totalPages").toInt(), 0);
    }
    EXPECT_EQ(call("load", {bus.fixturePath("owner.pdf")}), QVariant(true));
    EXPECT_EQ(call("totalPages").toInt(), 1);
}

TEST_F(Reader, HugeSurfacesAreRefusedWithoutAllocating)
{
    ASSERT_EQ(call("load", {book()}), QVariant(true));
    ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
    EXPECT_EQ(call("updateEnvironmentMatrix", {100000, 100000, false}), QVariant(true));
    const QByteArray name = FoxitPixmapSurface::segmentName("reader").toUtf8();
    const int fd = shm_open(name.constData(), O_RDONLY, 0);
    EXPECT_LT(fd, 0);
    if (fd >= 0)
        close(fd);
    EXPECT_EQ(call("scheduleRepaint", {0, 0, 10, 10}), QVariant(false));
    EXPECT_TRUE(repaints(0).isEmpty());
    EXPECT_EQ(call("updateEnvironmentMatrix", {-1, 800, false}), QVariant(true));
    EXPECT_EQ(call("updateEnvironmentMatrix", {600, 800, false}), QVariant(true));
    EXPECT_EQ(repaints(1).size(), 1);
}

} // namespace
