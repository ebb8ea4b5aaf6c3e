// Book search, annotation listing and previews against the real search and reader services.
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "PdfViewTesting.h"
#include "TezmonTesting.h"
#include "search/FoxitPreviewer.h"
#include "search/FoxitSearcher.h"
#include "tezmon/Bookmark.h"
#include "tezmon/PowerManager.h"

namespace {

using pdfhosttest::PdfHostBus;
using pdfhosttest::waitFor;

std::unique_ptr<BookSearchDelegate> newSearcher()
{
    return std::unique_ptr<BookSearchDelegate>(qobject_cast<BookSearchDelegate *>(pdfviewtest::plugin()->searcher()));
}

Volume bookVolume(const QString &path)
{
    Volume volume;
    volume.setId(path);
    return volume;
}

TEST(PdfViewSearch, EveryHitRepeatsTheWholeListThenTheSearchFinishes)
{
    const QString path = pdfviewtest::twelvePageBook();
    auto searcher = newSearcher();
    ASSERT_NE(searcher, nullptr);
    QSignalSpy results(searcher.get(), &BookSearchDelegate::gotSearchResults);
    QSignalSpy finished(searcher.get(), &BookSearchDelegate::searchFinished);
    searcher->searchInBook(bookVolume(path), {}, {"beta", "gamma"}, 100, false);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));

    ASSERT_EQ(results.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(results[i][0].value<QVector<Bookmark>>().size(), i + 1);
    const QVector<Bookmark> hits = finished[0][0].value<QVector<Bookmark>>();
    ASSERT_EQ(hits.size(), 3);
    QSet<QString> ids;
    for (const Bookmark &hit : hits) {
        bool startIsNumber = false, endIsNumber = false;
        hit.getStartContainerPath().toInt(&startIsNumber);
        hit.getEndContainerPath().toInt(&endIsNumber);
        EXPECT_TRUE(startIsNumber && endIsNumber);
        EXPECT_EQ(hit.getStartOffset(), 0);
        EXPECT_EQ(hit.getEndOffset(), 0);
        EXPECT_EQ(hit.getChapterIndex(), -1);
        EXPECT_EQ(hit.getChapterProgress(), -1.0);
        EXPECT_EQ(hit.getOrigin(), 1);
        EXPECT_EQ(hit.getId().size(), 38);
        EXPECT_TRUE(hit.getId().startsWith('{') && hit.getId().endsWith('}'));
        EXPECT_TRUE(hit.getContentId().endsWith("?page=4")) << hit.getContentId().toStdString();
        EXPECT_EQ(hit.getText().contains("beta"), true) << hit.getText().toStdString();
        ids.insert(hit.getId());
    }
    EXPECT_EQ(ids.size(), 3);
}

TEST(PdfViewSearch, NoTermsFinishAtOnceAndAbortEndsTheSearchProcess)
{
    PdfHostBus &bus = PdfHostBus::instance();
    const QString path = pdfviewtest::twelvePageBook();
    auto searcher = newSearcher();
    QSignalSpy finished(searcher.get(), &BookSearchDelegate::searchFinished);
    QSignalSpy aborted(searcher.get(), &BookSearchDelegate::searchAborted);
    searcher->searchInBook(bookVolume(path), {}, {}, 10, false);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].value<QVector<Bookmark>>().isEmpty());
    tezmon::testing::spin(200);
    EXPECT_EQ(bus.ownerPid("search"), 0u);

    searcher->searchInBook(bookVolume(path), {}, {"beta"}, 10, false);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2; }));
    const uint first = bus.ownerPid("search");
    ASSERT_NE(first, 0u);
    searcher->abortSearch();
    EXPECT_EQ(aborted.size(), 1);
    ASSERT_TRUE(waitFor([&] { return bus.ownerPid("search") == 0; }));

    searcher->searchInBook(bookVolume(path), {}, {"beta"}, 10, false);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished[2][0].value<QVector<Bookmark>>().size(), 3);
    EXPECT_NE(bus.ownerPid("search"), 0u);

    // Deleting the delegate cancels the shared search too.
    searcher.reset();
    EXPECT_TRUE(waitFor([&] { return bus.ownerPid("search") == 0; }));
}

TEST(PdfViewSearch, SuspendIsRefusedWhileADelegateLives)
{
    PdfHostBus::instance();
    EXPECT_TRUE(PowerManager::sharedInstance()->requestSuspend());
    auto searcher = newSearcher();
    EXPECT_FALSE(PowerManager::sharedInstance()->requestSuspend());
    searcher.reset();
    EXPECT_TRUE(PowerManager::sharedInstance()->requestSuspend());
    // Its last word to the search service, before the bus goes.
    EXPECT_TRUE(waitFor([&] { return PdfHostBus::instance().ownerPid("search") == 0; }));
}

TEST(PdfViewSearch, AnnotationMapsBecomeBookmarks)
{
    const QVariantMap ink{{"id", "{ink}"}, {"page", 4}, {"text", "Two"}, {"sType", "Ink"},
                          {"cDate", "D:20200131124500+01'00'"}, {"mDate", "D:2020"}, {"progress", 0.25},
                          {"x1", 10}, {"y1", 40}, {"x2", 110}, {"y2", 20}};
    const Bookmark a = FoxitSearcher::annotationBookmark(ink, "C", "V");
    EXPECT_EQ(a.getId(), "{ink}");
    EXPECT_EQ(a.getType(), MARKUP_TYPE);
    EXPECT_TRUE(a.getText().isEmpty());
    EXPECT_EQ(a.getContentId(), "C?page=4");
    EXPECT_EQ(a.getStartOffset(), 4);
    EXPECT_EQ(a.getExtraData().toString(), "Two");
    EXPECT_EQ(a.getVolumeId(), "V");
    EXPECT_EQ(a.getDateCreated(), QDateTime(QDate(2020, 1, 31), QTime(12, 45, 0), Qt::LocalTime));
    EXPECT_FALSE(a.getDateModified().isValid());
    EXPECT_DOUBLE_EQ(a.getChapterProgress(), 0.25);
    EXPECT_EQ(a.getGeometry().topLeft(), QPoint(10, 40));
    EXPECT_EQ(a.getGeometry().bottomRight(), QPoint(110, 20));

    struct Case {
        QString type;
        bool markup;
        QString text;
    };
    const Case cases[] = {{"Highlight", false, "Highlight on page 4"}, {"Underline", false, ""}, {"", false, ""}};
    for (const Case &c : cases) {
        const Bookmark b = FoxitSearcher::annotationBookmark({{"page", 4}, {"sType", c.type}}, "C", "V");
        EXPECT_EQ(b.hasType(), c.markup) << c.type.toStdString();
        EXPECT_EQ(b.getText(), c.text) << c.type.toStdString();
    }
}

TEST(PdfViewSearch, AnnotationListingsCollectAndDeletionsRemoveOne)
{
    PdfHostBus::instance();
    auto searcher = newSearcher();
    QSignalSpy got(searcher.get(), &BookSearchDelegate::gotAnnotations);
    searcher->retrieveAnnotations(QString());
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0][0].value<QVector<Bookmark>>().isEmpty());

    // The reader service's answers, as its signals deliver them.
    const QList<QVariantMap> list{{{"id", "x"}, {"page", 1}}, {{"id", "x"}, {"page", 2}}, {{"id", "y"}}};
    ASSERT_TRUE(QMetaObject::invokeMethod(searcher.get(), "annotations", Q_ARG(QList<QVariantMap>, list)));
    ASSERT_TRUE(QMetaObject::invokeMethod(searcher.get(), "annotations", Q_ARG(QList<QVariantMap>, list.mid(2))));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[2][0].value<QVector<Bookmark>>().size(), 4);

    ASSERT_TRUE(QMetaObject::invokeMethod(searcher.get(), "annotationDeleted", Q_ARG(QString, "x")));
    ASSERT_EQ(got.size(), 4);
    const QVector<Bookmark> left = got[3][0].value<QVector<Bookmark>>();
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[0].getId(), "x");
    EXPECT_EQ(left[0].getStartOffset(), 2);
    ASSERT_TRUE(QMetaObject::invokeMethod(searcher.get(), "annotationDeleted", Q_ARG(QString, "none")));
    EXPECT_EQ(got.size(), 4);
    ASSERT_TRUE(QMetaObject::invokeMethod(searcher.get(), "annotationsDeleted"));
    ASSERT_EQ(got.size(), 5);
    EXPECT_TRUE(got[4][0].value<QVector<Bookmark>>().isEmpty());
}

// Five letter-size pages; page index 4 has an ink annotation near its top and a highlight
// near its bottom.
QString annotatedBook()
{
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>";
    for (int i = 0; i < 5; ++i)
        objects << QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]") +
                       (i == 4 ? " /Annots [8 0 R 9 0 R]" : "") + " >>";
    objects << "<< /Type /Annot /Subtype /Ink /NM (ink-1) /Rect [100 700 200 740] /InkList [[100 700 200 740]] "
               "/CreationDate (D:20200131124500+01'00') /M (D:20200131124600) >>";
    objects << "<< /Type /Annot /Subtype /Highlight /NM (hl-1) /Rect [100 80 200 100] "
               "/QuadPoints [100 100 200 100 100 80 200 80] /CreationDate (D:20200201080000) /M (D:20200201080000) >>";
    const QString path = PdfHostBus::instance().fixturePath("annotated.pdf");
    pdffixtures::writeFile(path, pdffixtures::handWrittenPdf(objects));
    return path;
}

TEST(PdfViewSearch, AnnotationsOfTheOpenDocumentBecomeEntries)
{
    PdfHostBus &bus = PdfHostBus::instance();
    const QString path = annotatedBook();
    const QDBusMessage loaded = bus.call("reader", "load", {path});
    ASSERT_TRUE(loaded.arguments().value(0).toBool()) << loaded.errorMessage().toStdString() << bus.log("reader").toStdString();
    auto searcher = newSearcher();
    QSignalSpy got(searcher.get(), &BookSearchDelegate::gotAnnotations);
    searcher->retrieveAnnotations("C");
    ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
    const QVector<Bookmark> entries = got[0][0].value<QVector<Bookmark>>();
    ASSERT_EQ(entries.size(), 2);
    const Bookmark &a = entries[0].getType() == MARKUP_TYPE ? entries[0] : entries[1];
    const Bookmark &b = entries[0].getType() == MARKUP_TYPE ? entries[1] : entries[0];
    EXPECT_EQ(a.getType(), MARKUP_TYPE);
    EXPECT_EQ(a.getContentId(), "C?page=4");
    EXPECT_EQ(a.getStartOffset(), 4);
    // The service sends the date's digits in UTC; they are read as local time.
    EXPECT_EQ(a.getDateCreated(), QDateTime(QDate(2020, 1, 31), QTime(11, 45, 0), Qt::LocalTime));
    EXPECT_EQ(b.getDateCreated(), QDateTime(QDate(2020, 2, 1), QTime(8, 0, 0), Qt::LocalTime));
    EXPECT_EQ(b.getText(), "Highlight on page 4");
    EXPECT_EQ(b.getContentId(), "C?page=4");
    EXPECT_FALSE(b.hasType());
    EXPECT_FALSE(a.getGeometry().isNull());
    searcher.reset();
    tezmon::testing::spin(300);
    EXPECT_TRUE(waitFor([&] { return bus.ownerPid("search") == 0; }));
}

TEST(PdfViewPreview, EveryPreviewerPassesOnTheServicesPicture)
{
    const QString path = pdfviewtest::twelvePageBook();
    std::unique_ptr<PreviewInterface> a(qobject_cast<PreviewInterface *>(pdfviewtest::plugin()->previewer()));
    std::unique_ptr<PreviewInterface> b(qobject_cast<PreviewInterface *>(pdfviewtest::plugin()->previewer()));
    ASSERT_NE(a, nullptr);
    QSignalSpy readyA(a.get(), &PreviewInterface::previewReady);
    QSignalSpy readyB(b.get(), &PreviewInterface::previewReady);
    QSignalSpy failedA(a.get(), &PreviewInterface::previewFailed);
    // Previews are of the reader's open document.
    a->preview(path, "p0", 0, 306, 396, 306, 600, 0);
    ASSERT_TRUE(waitFor([&] { return failedA.size() == 1; }));
    EXPECT_EQ(failedA[0][1].toString(), "p0");
    ASSERT_EQ(PdfHostBus::instance().call("reader", "load", {path}).arguments().value(0).toBool(), true);
    a->preview(path, "p1", 0, 306, 396, 306, 600, 0);
    EXPECT_EQ(readyA.size(), 0);
    ASSERT_TRUE(waitFor([&] { return readyA.size() == 1 && readyB.size() == 1; }));
    EXPECT_EQ(readyA[0][0].toString(), path);
    EXPECT_EQ(readyA[0][1].toString(), "p1");
    const QImage image = QImage::fromData(readyA[0][2].toByteArray(), "PNG");
    EXPECT_EQ(image.size(), QSize(306, 600));
    EXPECT_EQ(readyB[0][2].toByteArray(), readyA[0][2].toByteArray());
}

} // namespace
