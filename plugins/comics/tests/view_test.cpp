// The comics reading view over books that the real parser stored.
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "comicsreader.h"
#include "comicsreaderparser.h"
#include "fixtures.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ContentStore.h"
#include "tezmon/PluginState.h"
#include "tezmon/SwipeGesture.h"

using namespace fixtures;

namespace {

const QList<QColor> kColours = {Qt::red,      Qt::green,   Qt::blue,     Qt::cyan,
                                Qt::magenta,  Qt::yellow,  Qt::darkRed,  Qt::darkGreen};

class ComicsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tezmon::clearContentStore();
        HardwareFactory::sharedInstance()->setSupportsHardwareDithering(true);
        ScreenOrientation::setCurrent(0);
    }
    void TearDown() override
    {
        view.reset();
        tezmon::testing::closeAllDialogs();
        ScreenOrientation::setCurrent(0);
    }

    // A stored book of the given number of pages, page i filled with kColours[i].
    Volume storeBook(const QString &name, int pages)
    {
        Entries entries;
        for (int i = 0; i < pages; ++i)
            entries.append({QString("p%1.png").arg(i), png(40, 60, kColours.at(i % kColours.size()))});
        const QString path = dir.path() + "/" + name;
        writeZip(path, entries);
        ComicsReaderParser parser;
        tezmon::storeWhatIsParsed(&parser);
        parser.parse(path);
        return VolumeManager::getById(path, QString());
    }

    void open()
    {
        view = std::make_unique<ComicsReader>(nullptr, &state);
        QObject::connect(view.get(), &ComicsReader::setHeaderText, [this](const QString &t) { log << "header " + t; });
        QObject::connect(view.get(), &ComicsReader::setChapterIndex, [this](int i) { log << QString("chapter %1").arg(i); });
        QObject::connect(view.get(), &ComicsReader::footerEvent, [this](const QString &t, int p, int n) {
            log << QString("footer '%1' %2 %3").arg(t).arg(p).arg(n);
        });
        QObject::connect(view.get(), &ComicsReader::doneLoading, [this] { log << "doneLoading"; });
        QObject::connect(view.get(), &ComicsReader::allHighlightsLoaded, [this] { log << "allHighlightsLoaded"; });
    }

    QTemporaryDir dir;
    PluginState state;
    std::unique_ptr<ComicsReader> view;
    QStringList log;
};

TEST_F(ComicsViewTest, RenderingABookAnnouncesItInOrder)
{
    const Volume book = storeBook("Eight.cbz", 8);
    ASSERT_EQ(book.getPageCount(), 8);
    open();
    EXPECT_EQ(state.viewFlag(), 1);
    EXPECT_FALSE(view->property("showTitle").toBool());
    view->renderVolume(book);
    EXPECT_EQ(log, QStringList({"header Eight", "chapter 0", "footer '' 1 8", "doneLoading", "allHighlightsLoaded"}));
    EXPECT_EQ(QColor(view->image().pixel(5, 5)), kColours.at(0));

    log.clear();
    view->goToChapter(2);
    EXPECT_EQ(log, QStringList({"chapter 2", "footer '' 3 8"}));
    EXPECT_EQ(state.readingProgress(), 37);
    EXPECT_EQ(QColor(view->image().pixel(5, 5)), kColours.at(2));
}

TEST_F(ComicsViewTest, PageGuardsAndTheEndOfTheBook)
{
    const Volume book = storeBook("Eight.cbz", 8);
    open();
    view->renderVolume(book);
    log.clear();
    view->goToPage(0);
    view->goToPage(9);
    EXPECT_TRUE(log.isEmpty());
    view->goToPrevPage();
    EXPECT_TRUE(log.isEmpty());
    view->goToPage(8);
    EXPECT_EQ(view->page(), 7);

    const int closes = ReadingController::sharedInstance()->closeCount();
    view->goToNextPage();
    EXPECT_EQ(ReadingController::sharedInstance()->closeCount(), closes + 1);
    int toc = -1;
    view->calculateTOCIndex(&toc);
    EXPECT_EQ(toc, 7);
    const Volume stored = VolumeManager::getById(book.getId(), QString());
    EXPECT_EQ(stored.getChapterIdBookmarked(), (book.getId() + "/p0.png").toUtf8());
    EXPECT_EQ(stored.getPercentRead(), 0);
    EXPECT_EQ(stored.getReadStatus(), 2);
}

TEST_F(ComicsViewTest, BookmarksAndDogEars)
{
    const Volume book = storeBook("Eight.cbz", 8);
    open();
    view->renderVolume(book);
    view->goToPage(4);
    view->saveBookmark();
    Volume stored = VolumeManager::getById(book.getId(), QString());
    EXPECT_EQ(stored.getPercentRead(), 37);
    EXPECT_EQ(stored.getReadStatus(), 1);

    const QList<Shortcover> pages = ShortcoverManager::retrieveByBookId(book.getId(), QString());
    Bookmark five;
    five.setExtraData("5");
    view->renderShortcoverWithBookmark(pages.at(0), five);
    EXPECT_EQ(view->page(), 5);
    int page = 0;
    view->calculatePageForBookmark(five, &page);
    EXPECT_EQ(page, 6);

    const QList<Bookmark> dogEars = view->availableDogEars();
    ASSERT_EQ(dogEars.size(), 1);
    EXPECT_EQ(dogEars.first().getExtraData().toString(), "5");
    int key = -1;
    view->getDogEarKey(key, dogEars.first());
    EXPECT_EQ(key, 5);

    const Bookmark current = view->bookmarkForCurrentLocation();
    EXPECT_EQ(current.getId(), BOOKMARK_CURRENT);
    EXPECT_EQ(current.getContentId(), pages.at(5).getId());
    EXPECT_EQ(current.getExtraData().toInt(), 5);

    Volume seven = storeBook("Seven.cbz", 7);
    seven.setPercentRead(42);
    VolumeManager::store(seven);
    EXPECT_EQ(view->bookmarkForVolume(seven).getExtraData().toInt(), 2);
}

TEST_F(ComicsViewTest, AOnePageBookIsFinishedWhenSaved)
{
    const Volume book = storeBook("One.cbz", 1);
    open();
    view->renderVolume(book);
    view->saveBookmark();
    EXPECT_EQ(VolumeManager::getById(book.getId(), QString()).getReadStatus(), 2);
}

TEST_F(ComicsViewTest, PaintingThePage)
{
    const Volume book = storeBook("Eight.cbz", 8);
    auto holder = std::make_unique<QWidget>();
    view = std::make_unique<ComicsReader>(nullptr, &state);
    view->setParent(holder.get());
    view->renderVolume(book);
    auto paint = [this] {
        QImage out(view->imageRect().size(), QImage::Format_RGB32);
        out.fill(Qt::gray);
        QPainter painter(&out);
        view->renderImage(&painter);
        return out;
    };
    EXPECT_EQ(paint(), view->image().convertToFormat(QImage::Format_RGB32));

    HardwareFactory::sharedInstance()->setSupportsHardwareDithering(false);
    holder->setProperty("quickTurning", true);
    const QImage mono = paint();
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x) {
            const QRgb p = mono.pixel(x, y);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    view.reset();
}

TEST_F(ComicsViewTest, SwipesTurnForLandscapeAndStayWhenZoomed)
{
    const Volume book = storeBook("Eight.cbz", 8);
    open();
    view->resize(600, 800);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->renderVolume(book);
    QList<QPair<int, int>> swipes;
    QObject::connect(view.get(), &ComicsReader::processSwipe, [&](SwipeGesture *s) {
        swipes.append({s->horizontalDirection(), s->verticalDirection()});
    });
    auto swipe = [this](QPoint from, QPoint to) {
        QTouchDevice *device = tezmon::testing::touchScreen();
        QTest::touchEvent(view.get(), device).press(0, from, view.get());
        QTest::touchEvent(view.get(), device).move(0, (from + to) / 2, view.get());
        QTest::touchEvent(view.get(), device).move(0, to, view.get());
        QTest::touchEvent(view.get(), device).release(0, to, view.get());
    };
    ScreenOrientation::setCurrent(1);
    swipe({400, 400}, {100, 400});  // left
    swipe({300, 600}, {300, 200});  // up
    ASSERT_EQ(swipes.size(), 2);
    EXPECT_EQ(swipes.at(0), qMakePair(int(SwipeGesture::None), int(SwipeGesture::Up)));
    EXPECT_EQ(swipes.at(1), qMakePair(int(SwipeGesture::Right), int(SwipeGesture::None)));

    view->zoomController()->setZoomFactor(2.0);
    swipe({400, 400}, {100, 400});
    EXPECT_EQ(swipes.size(), 2);
}

TEST_F(ComicsViewTest, AWordBookWithoutItsProgramsPostsTheErrorDialog)
{
    const QString path = dir.path() + "/letter.doc";
    writeFile(path, "doc");
    Volume book;
    book.setId(path);
    book.setPageCount(2);
    book.setAttribute(ATTRIBUTE_TITLE, "letter");
    VolumeManager::store(book);
    for (int i = 0; i < 2; ++i) {
        Shortcover page;
        page.setId(path + "/" + QString::number(i));
        page.setBookId(path);
        page.setVolumeIndex(i);
        ShortcoverManager::store(page);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8());
    open();
    QSignalSpy failed(view.get(), &ComicsReader::loadFailed);
    view->renderVolume(book);
    qputenv("PATH", oldPath);
    EXPECT_FALSE(log.contains("doneLoading"));
    ASSERT_TRUE(tezmon::testing::waitFor([] {
        return tezmon::testing::dialogTitled("Oops! This document couldn't be opened.") != nullptr;
    }));
    ConfirmationDialog *dialog = tezmon::testing::dialogTitled("Oops! This document couldn't be opened.");
    EXPECT_EQ(dialog->text(), "There might be a problem with the file.");
    dialog->accept();
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(ComicsViewTest, ABookWithoutPageRecordsStaysEmpty)
{
    Volume book;
    book.setId(dir.path() + "/none.cbz");
    open();
    view->renderVolume(book);
    EXPECT_EQ(log, QStringList({"header "}));
    EXPECT_TRUE(view->image().isNull());
}

} // namespace
