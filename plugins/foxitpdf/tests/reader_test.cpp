// The reading view against the real reader service: opening, the first paint through the
// shared surface, page turns, chapters and the power manager.
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <atomic>
#include <memory>

#include "PdfViewTesting.h"
#include "TezmonTesting.h"
#include "reader/FoxitReader.h"
#include "ui/FoxitPanningMapWidget.h"

#include <QLabel>
#include "tezmon/ParserInterface.h"
#include "tezmon/PluginState.h"
#include "tezmon/ContentStore.h"
#include "tezmon/PowerManager.h"
#include "tezmon/DragGesture.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/DeviceAttributes.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/TapGesture.h"

namespace {

using pdfhosttest::PdfHostBus;
using pdfhosttest::waitFor;

// A parsed twelve-page book and a view over it on a 600 x 800 parent.
struct OpenBook {
    PluginState state;
    Volume volume;
    QWidget window;
    QWidget *parent = nullptr;
    FoxitReader *view = nullptr;

    OpenBook()
    {
        const QString path = pdfviewtest::twelvePageBook();
        std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
        QObject::connect(parser.get(), &ParserInterface::shortcoverParsed,
                         [&](Shortcover &s) { state.shortcovers.append(s); });
        QObject::connect(parser.get(), &ParserInterface::volumeParsed,
                         [&](Volume &v, const QVariantMap &) { volume = v; });
        parser->parse(path);
        window.resize(600, 800);
        parent = new QWidget(&window);
        parent->resize(600, 800);
        view = new FoxitReader(parent, &state);
        view->resize(600, 800);
        window.show();
    }
};

TEST(PdfViewReader, OpensThePageAndShowsTheSurfaceThroughTheDisplayTransform)
{
    OpenBook book;
    ASSERT_EQ(book.state.shortcovers.size(), 3);
    FoxitReader *view = book.view;
    QSignalSpy done(view, &FoxitReader::doneLoading);
    QSignalSpy header(view, &FoxitReader::setHeaderText);
    QSignalSpy chapter(view, &FoxitReader::setChapterIndex);
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    EXPECT_EQ(view->surfaceSize(), QSize(-1, -1));

    view->renderVolume(book.volume);
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toString(), "Twelve");
    ASSERT_EQ(chapter.size(), 1);
    EXPECT_EQ(chapter[0][0].toInt(), 0);
    EXPECT_EQ(done.size(), 0); // init runs from the event loop
    ASSERT_TRUE(waitFor([&] { return done.size() == 1 && footer.size() == 1; }));
    EXPECT_EQ(view->surfaceSize(), QSize(600, 776));
    EXPECT_EQ(footer[0][0].toString(), "");
    EXPECT_EQ(footer[0][1].toInt(), 1);
    EXPECT_EQ(footer[0][2].toInt(), 12);
    EXPECT_EQ(view->totalPages(), 12);

    // The page is centred: 12 pixels above and below; the square at (100, 100) points is black.
    const QImage shot = view->grab().toImage();
    const double s = 600.0 / 612.0;
    EXPECT_EQ(qGray(shot.pixel(int(150 * s), int(150 * s) + 12)), 0);
    EXPECT_GT(qGray(shot.pixel(int(50 * s), int(50 * s) + 12)), 200);
    EXPECT_GT(qGray(shot.pixel(int(150 * s), int(250 * s) + 12)), 200);
}

TEST(PdfViewReader, NoChaptersFailWithoutLoading)
{
    PdfHostBus::instance();
    PluginState state;
    QWidget parent;
    parent.resize(600, 800);
    std::unique_ptr<QWidget> widget(pdfviewtest::plugin()->reader(&state, &parent));
    QSignalSpy failed(widget.get(), SIGNAL(loadFailed()));
    Volume volume;
    volume.setId(PdfHostBus::instance().fixturePath("book.pdf"));
    ASSERT_TRUE(QMetaObject::invokeMethod(widget.get(), "renderVolume", Q_ARG(Volume, volume)));
    EXPECT_EQ(failed.size(), 1);
    tezmon::testing::spin(200);
    EXPECT_EQ(PdfHostBus::instance().ownerPid("reader"), 0u);
}

TEST(PdfViewReader, SavedLocationOpensItsPageAtItsZoom)
{
    OpenBook book;
    QSignalSpy footer(book.view, &FoxitReader::footerEvent);
    QSignalSpy chapter(book.view, &FoxitReader::setChapterIndex);
    book.volume.setValue("readingLocation", book.volume.getId() + "?page=3&zoom=2");
    book.view->renderVolume(book.volume);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));
    EXPECT_EQ(footer[0][1].toInt(), 4);
    EXPECT_EQ(book.view->surfaceSize(), QSize(1200, 1552));
    EXPECT_EQ(chapter[0][0].toInt(), 0);
}

TEST(PdfViewReader, PageTurnsChapterMapAndPower)
{
    OpenBook book;
    FoxitReader *view = book.view;
    QSignalSpy done(view, &FoxitReader::doneLoading);
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    view->renderVolume(book.volume);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));

    const QMap<int, QString> &map = view->pageChapterMap();
    const QString id = book.volume.getId();
    for (int page = 0; page < 10; ++page) {
        const int chapter = page < 5 ? 0 : page < 9 ? 1 : 2;
        const int first = chapter == 0 ? 0 : chapter == 1 ? 5 : 9;
        EXPECT_EQ(map.value(page), QStringLiteral("%1?page=%2&position=%3").arg(id).arg(first).arg(chapter)) << page;
    }
    EXPECT_FALSE(map.contains(10));

    view->goToNextPage();
    // Between the page request and its repaint the device must not sleep.
    EXPECT_TRUE(view->renderPending());
    EXPECT_FALSE(PowerManager::sharedInstance()->requestSuspend());
    ASSERT_TRUE(waitFor([&] { return footer.size() == 2; }));
    EXPECT_EQ(footer[1][1].toInt(), 2);
    EXPECT_TRUE(PowerManager::sharedInstance()->requestSuspend());

    view->goToPage(1);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 3; }));
    EXPECT_EQ(footer[2][1].toInt(), 1);
    EXPECT_EQ(view->currentPageIndex(), 0);

    // Power-off closes the document in the service.
    N3PowerWorkflowManager::sharedInstance()->powerOff();
    EXPECT_EQ(PdfHostBus::instance().call("reader", "totalPages").arguments().value(0).toInt(), 0);
}

// Opens the book and waits for the first page.
void openAndWait(OpenBook &book)
{
    QSignalSpy footer(book.view, &FoxitReader::footerEvent);
    book.view->renderVolume(book.volume);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));
}

void waitForPage(FoxitReader *view, QSignalSpy &footer, int count)
{
    ASSERT_TRUE(waitFor([&] { return footer.size() >= count && !view->renderPending(); }));
}

TEST(PdfViewReader, ChapterJumpsWalkTheChapterMap)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    struct Case {
        int from;
        bool next;
        int to;
    };
    const Case cases[] = {{2, true, 5}, {6, true, 9}, {6, false, 4}, {5, false, 4}, {2, false, 2}, {9, true, 9}};
    for (const Case &c : cases) {
        view->goToPage(c.from + 1);
        waitForPage(view, footer, int(footer.size()) + 1);
        ASSERT_EQ(view->currentPageIndex(), c.from);
        const int before = int(footer.size());
        if (c.next)
            view->goToNextChapter();
        else
            view->goToPrevChapter();
        if (c.to != c.from)
            waitForPage(view, footer, before + 1);
        EXPECT_EQ(view->currentPageIndex(), c.to) << c.from << (c.next ? " next" : " prev");
    }
}

TEST(PdfViewReader, LastPageEndsTheBookSavesAndCloses)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    view->goToPage(12);
    waitForPage(view, footer, 1);
    EXPECT_EQ(view->currentPageIndex(), 11);
    const int closes = ReadingController::sharedInstance()->closeCount();
    view->goToNextPage();
    EXPECT_TRUE(book.state.endOfBook);
    EXPECT_EQ(ReadingController::sharedInstance()->closeCount(), closes + 1);
    const Volume stored = VolumeManager::getById(book.volume.getId(), QString());
    EXPECT_EQ(stored.getReadStatus(), 2);
    EXPECT_EQ(stored.getPercentRead(), 100.0);
}

TEST(PdfViewReader, SavedPositionReopensWhereItWas)
{
    OpenBook book;
    book.volume.setValue("readingLocation", book.volume.getId() + "?page=3&zoom=2");
    openAndWait(book);
    FoxitReader *view = book.view;
    view->setPosition(QPoint(300, 500));
    const QPointF centre = view->relativeCenter();
    view->saveBookmark();
    const Volume stored = VolumeManager::getById(book.volume.getId(), QString());
    const QString location = stored.value("readingLocation").toString();
    EXPECT_TRUE(location.startsWith(book.volume.getId() + "?page=3&zoom=2&x=")) << location.toStdString();
    EXPECT_TRUE(location.contains("&y=")) << location.toStdString();
    EXPECT_EQ(stored.getReadStatus(), 1);

    QWidget parent(&book.window);
    parent.resize(600, 800);
    FoxitReader second(&parent, &book.state);
    second.resize(600, 800);
    QSignalSpy footer(&second, &FoxitReader::footerEvent);
    second.renderVolume(stored);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));
    EXPECT_EQ(second.currentPageIndex(), 3);
    EXPECT_DOUBLE_EQ(second.zoomFactor(), 2.0);
    EXPECT_EQ(second.getPosition(), QPoint(300, 500));
    EXPECT_NEAR(second.relativeCenter().x(), centre.x(), 1e-5);
    EXPECT_NEAR(second.relativeCenter().y(), centre.y(), 1e-5);
}

TEST(PdfViewReader, BookmarkPagesAndDogEarKeys)
{
    OpenBook book;
    Bookmark mark;
    mark.setExtraData("V?page=7");
    int page = 0;
    book.view->calculatePageForBookmark(mark, &page);
    EXPECT_EQ(page, 8);
    int key = -1;
    QMetaObject::invokeMethod(book.view, [&] { book.view->getDogEarKey(key, mark); });
    EXPECT_EQ(key, 7);
    EXPECT_EQ(FoxitReader::pageForLocation("V"), 0);
    EXPECT_EQ(FoxitReader::pageForLocation("V?page=x"), 0);
}

TEST(PdfViewReader, FitWidthScrollsBeforeTurning)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    // 600 wide: the page is 776 tall in an 800 tall view, so make the view shorter.
    book.parent->resize(600, 400);
    view->resize(600, 400);
    view->fitWidth();
    ASSERT_EQ(view->currentImageSize(), QSize(600, 776));
    view->goToNextPage();
    EXPECT_EQ(view->getPosition(), QPoint(0, 350));
    EXPECT_EQ(view->currentPageIndex(), 0);
    view->goToNextPage();
    EXPECT_EQ(view->getPosition(), QPoint(0, 376));
    view->goToNextPage();
    waitForPage(view, footer, 1);
    EXPECT_EQ(view->currentPageIndex(), 1);
    EXPECT_EQ(view->getPosition(), QPoint(0, 0));
}

TEST(PdfViewReader, ZoomLimitsDoubleTapAndSwipes)
{
    struct Case {
        QSize screen;
        double zoom;
    };
    const Case cases[] = {{{1072, 1448}, std::sqrt(12.0)}, {{1448, 1072}, std::sqrt(6.0)}, {{0, 0}, 1.0},
                          {{100000, 100000}, 1.0}, {{600, 800}, std::sqrt(40.0)}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(FoxitReader::maxZoomFor(c.screen), c.zoom) << c.screen.width() << "x" << c.screen.height();

    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    ASSERT_TRUE(view->isZoomFitAll());
    view->toggleZoom(QPoint(450, 100));
    EXPECT_TRUE(view->isZoomFitHalfWidth());
    EXPECT_EQ(view->getPosition().x(), 300);
    EXPECT_EQ(view->currentImageSize().width(), 1200);
    view->toggleZoom(QPoint(100, 100));
    EXPECT_TRUE(view->isZoomFitAll());
    EXPECT_EQ(view->getPosition(), QPoint(0, 0));

    QSignalSpy swiped(view, &FoxitReader::processSwipe);
    SwipeGesture swipe;
    swipe.setVerticalDirection(SwipeGesture::Up);
    EXPECT_FALSE(view->swipeGesture(&swipe, Qt::GestureUpdated));
    EXPECT_EQ(swiped.size(), 0);
    view->setLandscape(true);
    EXPECT_TRUE(view->swipeGesture(&swipe, Qt::GestureStarted));
    ASSERT_EQ(swiped.size(), 1);
    EXPECT_EQ(swipe.horizontalDirection(), int(SwipeGesture::Right));
    EXPECT_EQ(swipe.verticalDirection(), int(SwipeGesture::None));
}

QString g_warnings;

TEST(PdfViewPanningMap, ThumbnailLabelsAndVisibleArea)
{
    const QString path = pdfviewtest::twelvePageBook();
    QWidget window;
    window.resize(600, 800);
    FoxitPanningMapWidget map(&window);
    EXPECT_EQ(map.thumbnailBox(), QSize(200, 200));
    EXPECT_TRUE(tezmon::testing::waitFor([] { return true; }));
    map.show();
    map.updatePage(path, 2);
    QLabel *label = map.mapLabel();
    ASSERT_TRUE(waitFor([&] { return label->size() == QSize(154, 200); }));
    const QImage thumb = label->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(thumb.size(), QSize(154, 200));
    // The black square at (100, 100) points on a 612-point page.
    EXPECT_EQ(qGray(thumb.pixel(int(150 * 154 / 612.0), int(150 * 154 / 612.0))), 0);

    map.setProgress(3, 10);
    EXPECT_EQ(map.progressLabel()->text(), "Page: 3 of 10");
    map.updateSizeAndPosition(QRect(0, 0, 600, 776), QRect(0, 0, 600, 776), 1.5);
    EXPECT_EQ(map.zoomLabel()->text(), "Zoom: 150%");
    EXPECT_EQ(map.visibleArea()->geometry(), QRect(label->mapTo(&map, QPoint(0, 0)), label->size()));
    map.updateSizeAndPosition(QRect(0, 0, 600, 776), QRect(300, 388, 300, 388), 2.0);
    EXPECT_EQ(map.visibleArea()->geometry(), QRect(label->mapTo(&map, QPoint(77, 100)), QSize(77, 100)));

    // Answers for another page, or sizes outside the surface, change nothing but the log.
    map.updatePage(path, 5);
    g_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { g_warnings += m + "\n"; });
    map.thumbnailReady(4, 100, 100);
    map.thumbnailReady(5, 300, 200);
    map.thumbnailReady(5, 0, 200);
    map.thumbnailReady(5, 100, -1);
    qInstallMessageHandler(old);
    EXPECT_TRUE(g_warnings.contains("currentPage == 5 dropping thumbnail for 4")) << g_warnings.toStdString();
    EXPECT_EQ(label->size(), QSize(154, 200));
}

TEST(PdfViewReader, ZoomChangeRendersZoomedAndShowsTheMap)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    ASSERT_NE(view->mapWidget(), nullptr);
    EXPECT_EQ(view->mapWidget()->parentWidget(), &book.window);
    EXPECT_TRUE(view->mapWidget()->isHidden());
    EXPECT_EQ(view->mapWidget()->currentPage(), 0);
    view->setZoomFactor(2.0);
    EXPECT_FALSE(view->mapWidget()->isHidden());
    ASSERT_TRUE(waitFor([&] { return view->surfaceSize() == QSize(1200, 1552); }));
    EXPECT_EQ(view->mapWidget()->zoomLabel()->text(), "Zoom: 200%");
    view->toggleZoom(QPoint(10, 10));
    EXPECT_TRUE(view->mapWidget()->isHidden());
}

TEST(PdfViewReader, TouchTapsReachTheApplicationAndADoubleTapZooms)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    EXPECT_TRUE(tezmon::testDeviceAttribute(view, 149));
    QSignalSpy taps(view, &FoxitReader::processTap);
    tezmon::testing::tap(view, QPoint(450, 100));
    ASSERT_TRUE(waitFor([&] { return taps.size() == 1; }));
    EXPECT_TRUE(view->isZoomFitAll());
    tezmon::testing::tap(view, QPoint(452, 102));
    ASSERT_TRUE(waitFor([&] { return view->isZoomFitHalfWidth(); }));
    EXPECT_EQ(taps.size(), 1);
    EXPECT_EQ(view->getPosition().x(), 300);
}

TEST(PdfViewReader, DogEarsBelongToTheirPage)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    view->goToPage(8);
    waitForPage(view, footer, 1);
    const QList<Bookmark> fresh = view->availableDogEars();
    ASSERT_EQ(fresh.size(), 1);
    const QString location = book.volume.getId() + "?page=7";
    EXPECT_EQ(fresh[0].getExtraData().toString(), location);
    view->dogEarManager()->addDogEar(fresh[0]);
    const QList<Bookmark> stored = view->availableDogEars();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].getId(), fresh[0].getId());
    EXPECT_EQ(view->dogEarManager()->getDogEars(7).size(), 1);
    EXPECT_TRUE(view->dogEarManager()->getDogEars(6).isEmpty());
    EXPECT_EQ(view->transformForDogEar(stored[0], QSize(40, 40)), QTransform::fromTranslate(560, 0));

    Volume at = book.volume;
    at.setValue("readingLocation", book.volume.getId() + "?page=5&position=1");
    const Bookmark current = view->bookmarkForVolume(at);
    EXPECT_EQ(current.getId(), BOOKMARK_CURRENT);
    EXPECT_EQ(current.getContentId(), book.state.shortcovers[1].getId());
}

TEST(PdfViewPanningMap, AThumbnailWhoseSurfaceCannotBeLockedIsDropped)
{
    const QString path = pdfviewtest::twelvePageBook();
    QWidget window;
    FoxitPanningMapWidget map(&window);
    map.updatePage(path, 2);
    ASSERT_TRUE(waitFor([&] { return map.mapLabel()->size() == QSize(154, 200); }));
    const qint64 before = map.mapLabel()->pixmap(Qt::ReturnByValue).cacheKey();

    // Another holder keeps the lock longer than the map waits.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        FoxitPixmapSurface thumb("thumb", map.thumbnailBox(), false);
        if (thumb.lock()) {
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            thumb.unlock();
        }
        held = true;
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { g_warnings += m + "\n"; });
    map.thumbnailReady(2, 100, 100);
    qInstallMessageHandler(old);
    release = true;
    holder.join();
    EXPECT_TRUE(g_warnings.contains("couldn't lock surface")) << g_warnings.toStdString();
    EXPECT_EQ(map.mapLabel()->size(), QSize(154, 200));
    EXPECT_EQ(map.mapLabel()->pixmap(Qt::ReturnByValue).cacheKey(), before);
}

TEST(PdfViewReader, ChapterJumpsChapterPagesAndReopening)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    view->renderShortcover(book.state.shortcovers[1], NavigationNone);
    waitForPage(view, footer, 1);
    EXPECT_EQ(view->currentPageIndex(), 5);
    view->goToNextPage();
    waitForPage(view, footer, 2);
    int inChapter = 0, chapterPages = 0, toc = -1;
    view->calculateCurrentChapterCurrentPage(&inChapter);
    view->calculateCurrentChapterTotalPages(&chapterPages);
    view->calculateTOCIndex(&toc);
    EXPECT_EQ(inChapter, 2);
    EXPECT_EQ(chapterPages, 4);
    EXPECT_EQ(toc, 1);

    // Half width: the map shows and hides itself after a while.
    view->toggleZoom(QPoint(10, 10));
    EXPECT_TRUE(view->isZoomFitHalfWidth());
    EXPECT_TRUE(view->mapHideTimerActive());

    // New font settings reload the document and reopen the chapter.
    QSignalSpy done(view, &FoxitReader::doneLoading);
    view->fontSettingsChanged();
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(view->currentPageIndex(), 5);
}

TEST(PdfViewReader, PanningMovesTheZoomedPageAndTheMap)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    view->setZoomFactor(2.0);
    ASSERT_TRUE(waitFor([&] { return view->surfaceSize() == QSize(1200, 1552); }));
    view->onEnterAnimationMode();
    EXPECT_FALSE(view->mapWidget()->isHidden());
    view->processOffset(QPoint(-100, -200));
    EXPECT_EQ(view->getPosition(), QPoint(100, 200));
    view->processOffset(QPoint(-5000, -5000));
    EXPECT_EQ(view->getPosition(), QPoint(600, 752));
    const QRect area = view->mapWidget()->visibleArea()->geometry();
    const QRect map = QRect(view->mapWidget()->mapLabel()->mapTo(view->mapWidget(), QPoint(0, 0)),
                            view->mapWidget()->mapLabel()->size());
    EXPECT_EQ(area.right(), map.right());
    view->onExitFromAnimationMode();
    EXPECT_TRUE(view->mapWidget()->isHidden());
}

void drag(QWidget *view, const QPoint &from, const QPoint &to)
{
    QTouchDevice *screen = tezmon::testing::touchScreen();
    QTest::touchEvent(view, screen).press(0, from, view);
    for (int step = 1; step <= 10; ++step)
        QTest::touchEvent(view, screen).move(0, from + (to - from) * step / 10, view);
    QTest::touchEvent(view, screen).release(0, to, view);
}

TEST(PdfViewReader, OneFingerDragsPanAZoomedPageWithinItsLimits)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    int drags = 0;
    QObject::connect(view, &FoxitReader::processDrag, view, [&drags] { ++drags; });

    // A fitted page does not move: the drag goes to the application.
    drag(view, QPoint(300, 500), QPoint(300, 200));
    EXPECT_GT(drags, 0);
    EXPECT_EQ(view->getPosition(), QPoint(0, 0));

    view->setZoomFactor(2.0);
    ASSERT_TRUE(waitFor([&] { return view->surfaceSize() == QSize(1200, 1552); }));
    drags = 0;
    // The page follows the finger up and left.
    drag(view, QPoint(400, 500), QPoint(300, 300));
    EXPECT_EQ(view->getPosition(), QPoint(100, 200));
    EXPECT_EQ(drags, 0);
    EXPECT_FALSE(view->animating());
    EXPECT_TRUE(view->mapWidget()->isHidden());
    EXPECT_EQ(view->surfaceSize(), QSize(1200, 1552));

    // Beyond the page's edge it stops at the limits (the offscreen screen is 800 x 600).
    drag(view, QPoint(550, 550), QPoint(50, 50));
    EXPECT_EQ(view->getPosition(), QPoint(600, 700));
    drag(view, QPoint(550, 550), QPoint(50, 50));
    EXPECT_EQ(view->getPosition(), QPoint(600, 752));
    drag(view, QPoint(50, 50), QPoint(570, 580));
    EXPECT_EQ(view->getPosition(), QPoint(80, 222));
    drag(view, QPoint(50, 50), QPoint(550, 550));
    EXPECT_EQ(view->getPosition(), QPoint(0, 0));
}

TEST(PdfViewReader, TheMapStaysBelowTheStatusBarWhileTheReadingMenuIsOpen)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    StatusBarController *statusBar = MainWindowController::sharedInstance()->statusBarController();
    statusBar->setStatusBarHeight(30);
    const int margin = 600 / 30;

    book.state.readingMenuShown = true;
    view->setZoomFactor(2.0);
    ASSERT_FALSE(view->mapWidget()->isHidden());
    EXPECT_EQ(view->mapWidget()->pos(), QPoint(margin, margin + 60));

    view->hideMapWidget();
    book.state.readingMenuShown = false;
    view->showMapWidget();
    EXPECT_EQ(view->mapWidget()->pos(), QPoint(margin, margin));
    statusBar->setStatusBarHeight(0);
}

TEST(PdfViewReader, ClosingTheFooterMenuHidesTheStatusBarAndTheMapUnlessAPanRuns)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    StatusBarController *statusBar = MainWindowController::sharedInstance()->statusBarController();
    view->setZoomFactor(2.0);
    ASSERT_TRUE(waitFor([&] { return view->surfaceSize() == QSize(1200, 1552); }));
    ASSERT_FALSE(view->mapWidget()->isHidden());
    statusBar->showStatusBar();
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "footerMenuClosed"));
    EXPECT_FALSE(statusBar->isStatusBarVisible());
    EXPECT_TRUE(view->mapWidget()->isHidden());

    // A finger still panning keeps the map up.
    QTouchDevice *screen = tezmon::testing::touchScreen();
    QTest::touchEvent(view, screen).press(0, QPoint(300, 300), view);
    QTest::touchEvent(view, screen).move(0, QPoint(260, 260), view);
    QTest::touchEvent(view, screen).move(0, QPoint(240, 250), view);
    ASSERT_TRUE(waitFor([&] { return view->animating(); }));
    EXPECT_EQ(view->panningState(), PanningViewMixin::Panning);
    EXPECT_FALSE(view->mapWidget()->isHidden());
    statusBar->showStatusBar();
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "footerMenuClosed"));
    EXPECT_FALSE(statusBar->isStatusBarVisible());
    EXPECT_FALSE(view->mapWidget()->isHidden());
    QTest::touchEvent(view, screen).release(0, QPoint(240, 250), view);
    ASSERT_TRUE(waitFor([&] { return !view->animating(); }));
    EXPECT_TRUE(view->mapWidget()->isHidden());
    EXPECT_EQ(view->getPosition(), QPoint(60, 50));
}

TEST(PdfViewReader, ZoomNoticesAndInPageSwipesGoThroughTheBaseView)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    // The view's zoom is the base view's controller, limited to the view's range.
    view->zoomController()->setZoomFactor(100.0);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), view->maxZoom());
    view->setZoomFactor(1.0);
    ASSERT_TRUE(waitFor([&] { return view->surfaceSize() == QSize(600, 776); }));
    EXPECT_TRUE(view->isZoomFitAll());
    // Equal factors change nothing.
    view->hideMapWidget();
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "onUserZoomChanged", Q_ARG(double, 2.0), Q_ARG(double, 2.0)));
    EXPECT_TRUE(view->mapWidget()->isHidden());

    view->toggleZoom(QPoint(100, 100));
    ASSERT_TRUE(view->isZoomFitHalfWidth());
    EXPECT_EQ(view->scaledPageSize(), QSize(600, 776));
    SwipeGesture swipe;
    const QRectF limits = view->panLimits();
    const int maxX = view->currentImageSize().width() - 600, maxY = view->currentImageSize().height() - 800;
    ASSERT_EQ(maxX, 600);
    ASSERT_GT(maxY, 700);
    struct Case {
        int horizontal, vertical;
        QPoint position;
    };
    const Case cases[] = {{SwipeGesture::Right, SwipeGesture::None, {maxX, 0}},
                          {SwipeGesture::None, SwipeGesture::Up, {maxX, maxY}},
                          {SwipeGesture::Left, SwipeGesture::None, {0, maxY}},
                          {SwipeGesture::None, SwipeGesture::Down, {0, 0}}};
    qRegisterMetaType<SwipeGesture *>();
    QSignalSpy swiped(view, &FoxitReader::processSwipe);
    for (const Case &c : cases) {
        swipe.setHorizontalDirection(c.horizontal);
        swipe.setVerticalDirection(c.vertical);
        EXPECT_TRUE(view->swipeGesture(&swipe, Qt::GestureStarted));
        EXPECT_EQ(view->getPosition(), c.position) << c.horizontal << c.vertical;
    }
    EXPECT_EQ(limits, QRectF(300, 400, maxX, maxY));
    EXPECT_EQ(swiped.size(), 0);
}

TEST(PdfViewReader, TwoFingersApartZoomIn)
{
    OpenBook book;
    openAndWait(book);
    FoxitReader *view = book.view;
    QTouchDevice *screen = tezmon::testing::touchScreen();
    QTest::touchEvent(view, screen).press(0, QPoint(250, 400), view).press(1, QPoint(350, 400), view);
    for (int step = 1; step <= 10; ++step)
        QTest::touchEvent(view, screen).move(0, QPoint(250 - 10 * step, 400), view).move(1, QPoint(350 + 10 * step, 400), view);
    QTest::touchEvent(view, screen).release(0, QPoint(150, 400), view).release(1, QPoint(450, 400), view);
    ASSERT_TRUE(waitFor([&] { return view->zoomFactor() > 1.5; }, 3000)) << view->zoomFactor();
    EXPECT_LE(view->zoomFactor(), view->maxZoom());
}

} // namespace
