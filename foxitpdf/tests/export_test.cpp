#include "TestCommon.h"

#include <QRegularExpression>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

struct RawAnnot {
    int page;
    QByteArray dict; // the entries between << and >>, without /Type and /P
};

// A letter-size document of the given pages, annotations and outline (title, page).
QByteArray document(int pages, const QList<RawAnnot> &annots, const QList<QPair<QByteArray, int>> &outline = {})
{
    const int firstAnnot = 3 + pages;
    const int outlineRoot = firstAnnot + int(annots.size());
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R" + (outline.isEmpty() ? QByteArray() : " /Outlines " + QByteArray::number(outlineRoot) + " 0 R") + " >>";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    for (int i = 0; i < pages; ++i) {
        QByteArray list;
        for (int a = 0; a < annots.size(); ++a)
            if (annots[a].page == i)
                list += QByteArray::number(firstAnnot + a) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + (list.isEmpty() ? QByteArray() : " /Annots [" + list + "]") + " >>";
    }
    for (const RawAnnot &a : annots)
        objects << "<< /Type /Annot " + a.dict + " >>";
    if (!outline.isEmpty()) {
        const int first = outlineRoot + 1, last = outlineRoot + int(outline.size());
        objects << "<< /Type /Outlines /First " + QByteArray::number(first) + " 0 R /Last " + QByteArray::number(last) + " 0 R >>";
        for (int i = 0; i < outline.size(); ++i) {
            QByteArray item = "<< /Title (" + outline[i].first + ") /Parent " + QByteArray::number(outlineRoot) +
                              " 0 R /Dest [" + QByteArray::number(3 + outline[i].second) + " 0 R /Fit]";
            if (i + 1 < outline.size())
                item += " /Next " + QByteArray::number(first + i + 1) + " 0 R";
            objects << item + " >>";
        }
    }
    return handWrittenPdf(objects);
}

QByteArray highlight(const char *name, int top, const char *date = "D:20240102030405")
{
    const QByteArray t = QByteArray::number(top), b = QByteArray::number(top - 20);
    return QByteArray("/Subtype /Highlight /NM (") + name + ") /Rect [100 " + b + " 200 " + t + "] /QuadPoints [100 " + t +
           " 200 " + t + " 100 " + b + " 200 " + b + "] /CreationDate (" + date + ") /M (D:20240102030406)";
}

QByteArray ink(const char *name, int top)
{
    const QByteArray t = QByteArray::number(top), b = QByteArray::number(top - 20);
    return QByteArray("/Subtype /Ink /NM (") + name + ") /Rect [100 " + b + " 200 " + t + "] /InkList [[100 " + b +
           " 200 " + t + "]] /CreationDate (D:20240102030405) /M (D:20240102030406)";
}

struct Export : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    int n = 0;
    void SetUp() override
    {
        registerTypes();
        bus.record("reader", recorder);
    }
    QList<QVariantMap> exported(const QByteArray &pdf)
    {
        const QString path = bus.fixturePath(QStringLiteral("export%1.pdf").arg(n++));
        writeFile(path, pdf);
        EXPECT_EQ(bus.call("reader", "load", {path}).arguments().value(0), QVariant(true));
        recorder.messages.clear();
        bus.call("reader", "annotations", {path});
        waitFor([&] { return !recorder.named("annotationsReady").isEmpty(); }, 5000);
        const QList<QDBusMessage> ready = recorder.named("annotationsReady");
        return ready.isEmpty() ? QList<QVariantMap>{{{"missing", true}}} : mapList(ready[0].arguments().value(0));
    }
};

TEST_F(Export, RectanglesMergesAndOrder)
{
    const QList<QVariantMap> one = exported(document(1, {{0, "/Subtype /Highlight /NM (r) /Rect [10.9 20.2 110.7 40.99] "
                                                             "/QuadPoints [10.9 40.99 110.7 40.99 10.9 20.2 110.7 20.2] "
                                                             "/CreationDate (D:20240102030405) /M (D:20240102030406)"}}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].value("x1").toInt(), 10);
    EXPECT_EQ(one[0].value("y1").toInt(), 40);
    EXPECT_EQ(one[0].value("x2").toInt(), 110);
    EXPECT_EQ(one[0].value("y2").toInt(), 20);
    EXPECT_EQ(one[0].value("sType").toString(), "Highlight");
    EXPECT_EQ(one[0].value("cDate").toString(), "D:20240102030405");
    EXPECT_EQ(one[0].value("mDate").toString(), "D:20240102030406");
    EXPECT_EQ(one[0].value("progress").toDouble(), 0.0);
    EXPECT_FALSE(one[0].contains("text"));
    EXPECT_EQ(one[0].size(), 10);

    const QList<QVariantMap> pair =
        exported(document(1, {{0, highlight("h2", 420, "D:20230101000000")}, {0, highlight("h1", 500)}}));
    ASSERT_EQ(pair.size(), 1);
    EXPECT_EQ(pair[0].value("id").toString(), "h1,h2");
    EXPECT_EQ(pair[0].value("y1").toInt(), 500);
    EXPECT_EQ(pair[0].value("cDate").toString(), "D:20240102030405");

    const QList<QVariantMap> inks = exported(document(1, {{0, ink("a", 700)}, {0, ink("b", 560)}, {0, ink("c", 540)}}));
    ASSERT_EQ(inks.size(), 2);
    EXPECT_EQ(inks[0].value("id").toString(), "a,b");
    EXPECT_EQ(inks[1].value("id").toString(), "c");

    const QList<QVariantMap> mixed = exported(document(1, {{0, highlight("hl", 700)}, {0, ink("ink", 100)}}));
    ASSERT_EQ(mixed.size(), 1);
    EXPECT_EQ(mixed[0].value("sType").toString(), "Ink");
    EXPECT_EQ(mixed[0].value("id").toString(), "ink,hl");

    QList<RawAnnot> spread = {{2, highlight("p2", 500)}, {0, highlight("p0", 500)}, {1, highlight("p1", 500)}};
    const QList<QVariantMap> pages = exported(document(10, spread + QList<RawAnnot>{{9, highlight("p9", 500)}}));
    ASSERT_EQ(pages.size(), 4);
    QList<int> order;
    for (const QVariantMap &m : pages)
        order << m.value("page").toInt();
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 9}));
    EXPECT_EQ(pages[0].value("progress").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(pages[3].value("progress").toDouble(), 0.9);
}

TEST_F(Export, ChapterTitlesComeFromTheOutline)
{
    QList<RawAnnot> annots;
    for (int page : {1, 5, 10, 12})
        annots << RawAnnot{page, highlight(QByteArray("on") + QByteArray::number(page), 500).constData()};
    const QList<QVariantMap> two = exported(document(13, annots, {{"Start", 0}, {"Later", 10}}));
    ASSERT_EQ(two.size(), 4);
    EXPECT_EQ(two[0].value("text").toString(), "Start"); // page 1
    EXPECT_EQ(two[1].value("text").toString(), "Start"); // page 5
    EXPECT_EQ(two[2].value("text").toString(), "Later"); // page 10
    EXPECT_EQ(two[3].value("text").toString(), "Later"); // page 12

    // Two titles on one page: the first in outline order names it.
    const QList<QVariantMap> same = exported(document(13, annots, {{"First", 0}, {"Second", 0}}));
    ASSERT_EQ(same.size(), 4);
    EXPECT_EQ(same[0].value("text").toString(), "First");

    const QList<QVariantMap> single = exported(document(13, annots, {{"Only", 3}}));
    ASSERT_EQ(single.size(), 4);
    EXPECT_EQ(single[0].value("text").toString(), "Only"); // page 1 takes the one at page 3
}

TEST_F(Export, OnlyNamedInkAndHighlightsAppear)
{
    const QList<QVariantMap> none = exported(document(
        1, {{0, "/Subtype /Highlight /Rect [1 1 50 50] /QuadPoints [1 50 50 50 1 1 50 1] /CreationDate (D:20240102030405)"},
            {0, "/Subtype /Text /NM (t) /Rect [1 1 50 50] /CreationDate (D:20240102030405)"},
            {0, "/Subtype /FreeText /NM (f) /Rect [1 1 50 50] /DA (/Helv 12 Tf) /CreationDate (D:20240102030405)"},
            {0, "/Subtype /Underline /NM (u) /Rect [1 1 50 50] /QuadPoints [1 50 50 50 1 1 50 1] /CreationDate (D:20240102030405)"},
            {0, "/Subtype /Link /NM (l) /Rect [1 1 50 50] /A << /S /URI /URI (https://example.org/) >>"},
            {0, "/Subtype /Ink /NM (e) /Rect [1 1 50 50] /InkList [] /CreationDate (D:20240102030405)"}}));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(waitFor([&] {
        return bus.log("reader").contains("QList<QMap<QString, QVariant> > AnnotationsGetter::getAllAnnotations() NM null");
    }, 5000));

    // What the service writes comes back with its name and dates.
    const QString path = bus.fixturePath("written.pdf");
    ASSERT_TRUE(writeFile(path, document(1, {})));
    ASSERT_EQ(bus.call("reader", "load", {path}).arguments().value(0), QVariant(true));
    bus.call("reader", "navigateToPage", {0});
    bus.call("reader", "setViewport", {612, 792});
    const QList<QVariantMap> stroke = {{{"command", 7}, {"markup.id", "w"}, {"markup_tool.type", 2},
                                        {"markup_tool.color", 0xFF000000u}, {"markup_tool.width", 2},
                                        {"markup_tool.opacity", 100}},
                                       {{"command", 6}, {"p.x", 100}, {"p.y", 100}},
                                       {{"command", 5}, {"p.x", 200}, {"p.y", 150}}};
    bus.call("reader", "addMarkupAnnot", {QVariant::fromValue(stroke)});
    recorder.messages.clear();
    bus.call("reader", "annotations", {path});
    ASSERT_TRUE(waitFor([&] { return !recorder.named("annotationsReady").isEmpty(); }, 5000));
    const QList<QVariantMap> written = mapList(recorder.named("annotationsReady")[0].arguments().value(0));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].value("id").toString(), "w");
    const QRegularExpression date("^D:\\d{14}$");
    EXPECT_TRUE(date.match(written[0].value("cDate").toString()).hasMatch()) << written[0].value("cDate").toString().toStdString();
    EXPECT_TRUE(date.match(written[0].value("mDate").toString()).hasMatch());
}

} // namespace
