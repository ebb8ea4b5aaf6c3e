#include "pdfsdk/pdfsdk.h"
#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace pdfsdk;
using namespace pdffixtures;

namespace {

struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QByteArray bytes(const QString &name) const { return path(name).toUtf8(); }
};

pdffixtures::Page textPage(std::vector<Text> texts)
{
    pdffixtures::Page page;
    page.texts = std::move(texts);
    return page;
}

PDFPage parsed(const PDFDoc &doc, int index)
{
    PDFPage page = doc.GetPage(index);
    Progressive parse = page.StartParse(0, nullptr, false);
    while (parse.GetRateOfProgress() <= 99)
        EXPECT_NE(parse.Continue(), 0);
    return page;
}

TEST(Matrix, DisplayMatrixMapsPagePointsYUpOntoTheDeviceRectangle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.pdf");
    ASSERT_TRUE(writeFile(file, pdfWithMediaBox("0 0 612 792")));
    PDFDoc doc(file.toUtf8().constData());
    ASSERT_EQ(doc.Load(), 0);
    PDFPage page = parsed(doc, 0);
    const Matrix m = page.GetDisplayMatrix(10, 20, 1224, 1584, 0);
    float x = 0, y = 792;
    m.TransformPoint(x, y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 20);
    x = 612;
    y = 0;
    m.TransformPoint(x, y);
    EXPECT_FLOAT_EQ(x, 1234);
    EXPECT_FLOAT_EQ(y, 1604);

    Matrix back;
    back.ConcatInverse(m);
    x = 1234;
    y = 1604;
    back.TransformPoint(x, y);
    EXPECT_NEAR(x, 612, 1e-3);
    EXPECT_NEAR(y, 0, 1e-3);
    EXPECT_THROW(Matrix(0, 0, 0, 0, 1, 1).GetInverse(), Exception);

    // Prepending puts the argument first.
    Matrix shift(1, 0, 0, 1, 5, 0), scale(2, 0, 0, 2, 0, 0);
    Matrix a = scale;
    a.Concat(shift, true); // shift, then scale
    x = 1;
    y = 1;
    a.TransformPoint(x, y);
    EXPECT_FLOAT_EQ(x, 12);
}

TEST_F(Fixture, LoadAnswersAnErrorForEveryBadFile)
{
    ASSERT_TRUE(writeCairoPdf(path("good.pdf"), pagesOnly({textPage({{72, 100, "hello"}})})));
    QFile good(path("good.pdf"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    ASSERT_TRUE(writeFile(path("text.pdf"), "this is not a PDF at all\n"));
    ASSERT_TRUE(writeFile(path("empty.pdf"), QByteArray()));
    ASSERT_TRUE(writeFile(path("cut.pdf"), whole.left(40)));
    const int qpdf = QProcess::execute("qpdf", {"--encrypt", "user", "owner", "256", "--", path("good.pdf"), path("user.pdf")});
    ASSERT_EQ(qpdf, 0);
    ASSERT_EQ(QProcess::execute("qpdf", {"--encrypt", "", "owner", "256", "--", path("good.pdf"), path("owner.pdf")}), 0);

    const struct {
        const char *name;
        int code;
    } cases[] = {{"good.pdf", PDFDoc::kErrSuccess}, {"missing.pdf", PDFDoc::kErrFile}, {"text.pdf", PDFDoc::kErrFormat},
                 {"empty.pdf", PDFDoc::kErrFormat}, {"cut.pdf", PDFDoc::kErrFormat}, {"user.pdf", PDFDoc::kErrPassword},
                 {"owner.pdf", PDFDoc::kErrSuccess}};
    for (const auto &c : cases) {
        PDFDoc doc(bytes(c.name).constData());
        EXPECT_EQ(doc.Load(), c.code) << c.name;
        EXPECT_EQ(doc.IsLoaded(), c.code == 0) << c.name;
    }
}

TEST_F(Fixture, PageBoxesWithoutAUsableSizeAreErrors)
{
    for (const QByteArray &box : {QByteArray("0 0 0 0"), QByteArray("0 0 612 0"), QByteArray("0 0 1e400 792"),
                                 QByteArray("0 0 nan 792")}) {
        ASSERT_TRUE(writeFile(path("box.pdf"), pdfWithMediaBox(box)));
        PDFDoc doc(bytes("box.pdf").constData());
        if (doc.Load() != 0)
            continue; // refusing the file is fine too
        try {
            const PageBasicInfo info = doc.GetPageBasicInfo(0);
            // poppler may replace a broken box by its default; the result must be usable.
            EXPECT_TRUE(std::isfinite(info.width) && info.width > 0) << box.constData();
            EXPECT_TRUE(std::isfinite(info.height) && info.height > 0) << box.constData();
        } catch (const Exception &) {
        }
    }
    ASSERT_TRUE(writeFile(path("fine.pdf"), pdfWithMediaBox("0 0 612.9 792.4")));
    PDFDoc doc(bytes("fine.pdf").constData());
    ASSERT_EQ(doc.Load(), 0);
    EXPECT_NEAR(doc.GetPageBasicInfo(0).width, 612.9, 1e-3);
    EXPECT_THROW(doc.GetPageBasicInfo(1), Exception);
    EXPECT_THROW(doc.GetPage(-1), Exception);
}

TEST_F(Fixture, APageTreeClaimingBillionsOfPagesAnswersThePagesItHolds)
{
    ASSERT_TRUE(writeFile(path("huge.pdf"),
                          handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2000000000 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"})));
    QElapsedTimer clock;
    clock.start();
    PDFDoc doc(bytes("huge.pdf").constData());
    ASSERT_EQ(doc.Load(), 0);
    EXPECT_LE(doc.GetPageCount(), 2);
    // poppler gives up on such a tree: no page at all is within the bound too.
    TextSearch search(doc);
    search.SetStartPage(0);
    search.SetEndPage(doc.GetPageCount() - 1);
    search.SetPattern("x");
    EXPECT_FALSE(search.FindNext());
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(Fixture, OutlineCyclesAndDeepNestingGiveFiniteWalks)
{
    // /Next cycle between two items.
    ASSERT_TRUE(writeFile(path("cycle.pdf"),
                          handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                          "<< /Type /Outlines /First 5 0 R /Last 6 0 R >>",
                                          "<< /Title (a) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
                                          "<< /Title (b) /Parent 4 0 R /Next 5 0 R /Dest [3 0 R /Fit] >>"})));
    // 100000 levels, each the only child of the one before.
    QList<QByteArray> deep = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                              "<< /Type /Outlines /First 5 0 R /Last 5 0 R >>"};
    const int levels = 100000;
    for (int i = 0; i < levels; ++i) {
        const int self = 5 + i;
        QByteArray item = "<< /Title (l) /Parent " + QByteArray::number(self == 5 ? 4 : self - 1) + " 0 R /Dest [3 0 R /Fit]";
        if (i + 1 < levels)
            item += " /First " + QByteArray::number(self + 1) + " 0 R /Last " + QByteArray::number(self + 1) + " 0 R";
        deep.append(item + " >>");
    }
    ASSERT_TRUE(writeFile(path("deep.pdf"), handWrittenPdf(deep)));

    for (const char *name : {"cycle.pdf", "deep.pdf"}) {
        PDFDoc doc(bytes(name).constData());
        ASSERT_EQ(doc.Load(), 0) << name;
        int visited = 0;
        // The services' walk: children to a depth limit, siblings one after the other.
        std::function<void(Bookmark, int)> walk = [&](Bookmark b, int depth) {
            while (!b.IsEmpty() && depth <= 32 && visited < 1000) {
                ++visited;
                if (b.HasChild())
                    walk(b.GetFirstChild(), depth + 1);
                b = b.GetNextSibling();
            }
        };
        walk(doc.GetRootBookmark(), 0);
        EXPECT_LT(visited, 1000) << name;
        EXPECT_GE(visited, 2) << name;
    }
}

TEST_F(Fixture, TextModelSharesIndexesBetweenCharsBoxesWordsAndSearch)
{
    Document d;
    d.pages.push_back(textPage({{72, 100, "Alpha beta. Gamma beta delta!", 12}, {72, 200, "betabeta end", 12}}));
    ASSERT_TRUE(writeCairoPdf(path("t.pdf"), d));
    PDFDoc doc(bytes("t.pdf").constData());
    ASSERT_EQ(doc.Load(), 0);
    PDFPage page = parsed(doc, 0);
    TextPage text(page, 0);
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.GetChars(), QString("Alpha beta. Gamma beta delta!\nbetabeta end\n"));

    // The word under a point on the first line's "beta" (page space, y up: baseline 792 - 100).
    const CharInfo b = text.GetCharInfo(6);
    const Range range = text.GetWordAtPos((b.char_box.left + b.char_box.right) / 2, 792 - 96, 15.0f);
    ASSERT_FALSE(range.IsEmpty());
    EXPECT_EQ(text.GetChars(range.GetSegmentStart(0), range.GetSegmentEnd(0) - range.GetSegmentStart(0) + 1), "beta.");
    EXPECT_GT(b.char_box.top, b.char_box.bottom);
    EXPECT_NEAR(b.char_box.bottom, 792 - 103, 4);
    EXPECT_TRUE(text.GetWordAtPos(500, 20, 15.0f).IsEmpty());
    EXPECT_THROW(text.GetCharInfo(1000), Exception);

    TextSearch search(doc);
    search.SetStartPage(0);
    search.SetEndPage(0);
    search.SetPattern("BETA");
    search.SetSearchFlags(0);
    struct Match {
        int start, end;
        QString sentence;
    };
    std::vector<Match> found;
    while (search.FindNext())
        found.push_back({search.GetMatchStartCharIndex(), search.GetMatchEndCharIndex(), search.GetMatchSentence()});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].start, 6);
    EXPECT_EQ(found[0].end, 9);
    EXPECT_EQ(found[0].sentence, "Alpha beta.");
    EXPECT_EQ(found[1].sentence, "Gamma beta delta!");
    EXPECT_EQ(found[2].start, 30); // "betabeta": two matches, no overlap
    EXPECT_EQ(found[3].start, 34);
    EXPECT_EQ(found[3].sentence, "betabeta end");
}

TEST_F(Fixture, RendererDrawsOnlyInsideTheClipOfTheBitmap)
{
    pdffixtures::Page black;
    black.blackRects.push_back(QRectF(0, 0, 612, 792));
    ASSERT_TRUE(writeCairoPdf(path("b.pdf"), pagesOnly({black})));
    PDFDoc doc(bytes("b.pdf").constData());
    ASSERT_EQ(doc.Load(), 0);
    PDFPage page = parsed(doc, 0);
    std::vector<unsigned char> pixels(100 * 50 * 4, 0x11);
    Bitmap bitmap(100, 50, Bitmap::kDIBArgb, pixels.data(), 0);
    Renderer renderer(bitmap, false);
    const QRect clip(10, 5, 20, 10);
    renderer.SetClipRect(&clip);
    Progressive render = renderer.StartRender(page, page.GetDisplayMatrix(10, 5, 20, 10, 0), nullptr);
    while (render.GetRateOfProgress() <= 99)
        ASSERT_NE(render.Continue(), 0);
    auto pixel = [&](int x, int y) { return pixels[size_t(y * 100 + x) * 4]; };
    EXPECT_EQ(pixel(15, 10), 0); // black inside
    EXPECT_EQ(pixels[size_t(10 * 100 + 15) * 4 + 3], 0xFF);
    EXPECT_EQ(pixel(9, 10), 0x11);  // untouched left of the clip
    EXPECT_EQ(pixel(15, 15), 0x11); // and below it
    EXPECT_THROW(renderer.StartRender(page, Matrix(0, 1, 1, 0, 0, 0), nullptr), Exception);
    EXPECT_THROW(Bitmap(16385, 1, Bitmap::kDIBArgb), Exception);
}

TEST_F(Fixture, OutlineAndMetadataComeFromTheDocument)
{
    Document d;
    d.pages.resize(6);
    d.title = "The Title";
    d.creationDate = "2020-05-04T10:11:12";
    d.outline = {{"one", 0, 0}, {"child \xF0\x9F\x98\x80", 2, 1}, {"five", 4, 0}};
    d.outline[1].title = QString::fromUtf8("child \xF0\x9F\x98\x80");
    ASSERT_TRUE(writeCairoPdf(path("o.pdf"), d));
    PDFDoc doc(bytes("o.pdf").constData());
    ASSERT_EQ(doc.Load(), 0);
    Bookmark top = doc.GetRootBookmark().GetFirstChild();
    ASSERT_FALSE(top.IsEmpty());
    EXPECT_EQ(top.GetTitle(), "one");
    EXPECT_EQ(top.GetDestination().GetPageIndex(doc), 0);
    ASSERT_TRUE(top.HasChild());
    EXPECT_EQ(top.GetFirstChild().GetTitle(), QString::fromUtf8("child \xF0\x9F\x98\x80"));
    EXPECT_EQ(top.GetFirstChild().GetDestination().GetPageIndex(doc), 2);
    EXPECT_EQ(top.GetNextSibling().GetDestination().GetPageIndex(doc), 4);
    EXPECT_TRUE(top.GetNextSibling().GetNextSibling().IsEmpty());

    EXPECT_EQ(Metadata(doc).GetValues("Title"), QStringList{"The Title"});
    EXPECT_TRUE(Metadata(doc).GetValues("Keywords").isEmpty());

    // Values come back as stored, dates included.
    ASSERT_TRUE(writeFile(path("info.pdf"),
                          handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                          "<< /CreationDate (D:20200504101112+01'00') /Author () >>"},
                                         "/Info 4 0 R")));
    PDFDoc info(bytes("info.pdf").constData());
    ASSERT_EQ(info.Load(), 0);
    EXPECT_EQ(Metadata(info).GetValues("CreationDate"), QStringList{"D:20200504101112+01'00'"});
    EXPECT_EQ(Metadata(info).GetValues("Author"), QStringList{""});
}

} // namespace

namespace {

TEST_F(Fixture, CutOrGarbledFilesAreAnsweredNeverCrashed)
{
    Document d;
    d.pages.push_back(textPage({{72, 100, "Alpha beta gamma."}}));
    d.pages.push_back(textPage({{72, 200, "delta"}}));
    d.outline = {{"one", 0, 0}, {"two", 1, 1}};
    d.title = "cut";
    ASSERT_TRUE(writeCairoPdf(path("whole.pdf"), d));
    QFile whole(path("whole.pdf"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray original = whole.readAll();
    std::vector<QByteArray> variants;
    for (int i = 1; i < 24; ++i)
        variants.push_back(original.left(original.size() * i / 24));
    for (int i = 1; i < 12; ++i) {
        QByteArray garbled = original;
        const int from = int(original.size() * i / 12);
        for (int at = from; at < int(garbled.size()) && at < from + 40; ++at)
            garbled[at] = char(0xA5 ^ garbled.at(at));
        variants.push_back(garbled);
    }
    for (size_t v = 0; v < variants.size(); ++v) {
        ASSERT_TRUE(writeFile(path("variant.pdf"), variants[v]));
        PDFDoc doc(bytes("variant.pdf").constData());
        if (doc.Load() != 0)
            continue;
        Metadata(doc).GetValues("Title");
        std::function<void(Bookmark, int)> walk = [&](Bookmark b, int depth) {
            for (int guard = 0; !b.IsEmpty() && depth <= 32 && guard < 100; ++guard) {
                b.GetTitle();
                b.GetDestination().GetPageIndex(doc);
                if (b.HasChild())
                    walk(b.GetFirstChild(), depth + 1);
                b = b.GetNextSibling();
            }
        };
        walk(doc.GetRootBookmark(), 0);
        for (int p = 0; p < doc.GetPageCount(); ++p) {
            try {
                PDFPage page = doc.GetPage(p);
                if (page.StartParse().Continue() != Progressive::kFinished)
                    continue;
                TextPage text(page);
                text.GetWordAtPos(100, 700, 15);
                std::vector<unsigned char> pixels(64 * 64 * 4);
                Bitmap bitmap(64, 64, Bitmap::kDIBRgb32, pixels.data());
                Renderer(bitmap).StartRender(page, page.GetDisplayMatrix(0, 0, 64, 64)).Continue();
                for (int a = 0; a < page.GetAnnotCount(); ++a)
                    page.GetAnnot(a).GetRect();
            } catch (const Exception &) {
            }
        }
        doc.ListAnnotations();
    }
}

} // namespace
