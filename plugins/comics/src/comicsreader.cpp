#include "comicsreader.h"

#include <QDateTime>
#include <QDebug>
#include <QGestureEvent>
#include <QPainter>
#include <QTimer>

#include "comicarchive.h"
#include "qtdevice/renderhints.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ConfirmationDialogFactory.h"
#include "tezmon/ContentStore.h"
#include "tezmon/Device.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/PluginState.h"
#include "tezmon/QObjectUtil.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/TapGesture.h"
#include "tezmon/TapGestureRecognizer.h"

namespace {

QString withoutFileScheme(const QString &id)
{
    QString local = id;
    local.remove(QStringLiteral("file://"));
    return local;
}

int decimal(const QVariant &value)
{
    return value.toString().toInt();
}

} // namespace

ComicsReader::ComicsReader(QWidget *parent, PluginState *state)
    : ImageView(parent != nullptr ? parent->parentWidget() : nullptr)
    , DogEarDelegate(parent, QStringLiteral(":/images/dogear/dogear.png"))
    , pluginState(state)
{
    if (pluginState != nullptr)
        pluginState->setViewFlag(1);
    setFocus(Qt::OtherFocusReason);
    connect(dogEarManager(), &DogEarManager::getDogEarKey, this, &ComicsReader::getDogEarKey);
    setProperty("showTitle", false);
    setProperty("showIndicators", false);
    setProperty("showStatusBottomLine", false);
    grabGesture(TapGestureRecognizer::_gestureType, Qt::GestureFlags());
    grabGesture(SwipeGestureRecognizer::_gestureType, Qt::GestureFlags());
    setGestureDelegate(this);
    currentPage = 0;
}

ComicsReader::~ComicsReader()
{
    delete archive;
}

QRect ComicsReader::imageRect() const
{
    return QRect(QPoint(0, 0), pageImage.size());
}

bool ComicsReader::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        e->accept();
        return true;
    case QEvent::Gesture:
        return gestureEvent(static_cast<QGestureEvent *>(e));
    default:
        return ImageView::event(e);
    }
}

bool ComicsReader::tapGesture(GestureReceiver *, QGesture *gesture)
{
    auto *tap = static_cast<TapGesture *>(gesture);
    if (handleTap(tap))
        return true;
    if (gesture->state() == Qt::GestureFinished)
        emit processTap(tap);
    return true;
}

bool ComicsReader::allowDoubleTap(GestureReceiver *, QGesture *)
{
    return true;
}

void ComicsReader::rotateSwipeIfLandscape(SwipeGesture *swipe) const
{
    const int o = orientation();
    if (o != 1 && o != 3)
        return;
    if (swipe->verticalDirection() == SwipeGesture::Up) {
        swipe->setHorizontalDirection(SwipeGesture::Right);
        swipe->setVerticalDirection(SwipeGesture::None);
    } else if (swipe->verticalDirection() == SwipeGesture::Down) {
        swipe->setHorizontalDirection(SwipeGesture::Left);
        swipe->setVerticalDirection(SwipeGesture::None);
    } else if (swipe->horizontalDirection() == SwipeGesture::Left) {
        swipe->setVerticalDirection(SwipeGesture::Up);
        swipe->setHorizontalDirection(SwipeGesture::None);
    } else if (swipe->horizontalDirection() == SwipeGesture::Right) {
        swipe->setVerticalDirection(SwipeGesture::Down);
        swipe->setHorizontalDirection(SwipeGesture::None);
    }
}

bool ComicsReader::swipeGesture(GestureReceiver *, QGesture *gesture)
{
    if (gesture->state() != Qt::GestureStarted)
        return false;
    auto *swipe = static_cast<SwipeGesture *>(gesture);
    // Zoomed in, a swipe pans the page instead of turning it.
    if (zoomController()->zoomFactor() == 1.0) {
        rotateSwipeIfLandscape(swipe);
        emit processSwipe(swipe);
    }
    return true;
}

void ComicsReader::renderImage(QPainter *painter)
{
    if (!HardwareFactory::sharedInstance()->supportsHardwareDithering()) {
        painter->setRenderHint(qtdevice::kEinkImageRenderHint);
        if (QObjectUtil::ancestralPropertyCheck(this, "quickTurning", true)
            || QObjectUtil::ancestralPropertyCheck(this, "panning-mode", true)) {
            if (monoImage.isNull() && !pageImage.isNull())
                monoImage = pageImage.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::DiffuseDither);
            painter->drawImage(QPoint(0, 0), monoImage);
            return;
        }
    }
    painter->drawImage(QPoint(0, 0), pageImage);
}

void ComicsReader::goToChapter(int index)
{
    if (index >= 0 && index < shortcovers.size())
        setPage(index);
}

void ComicsReader::panAndFitToRect(const QRect &) {}

Bookmark ComicsReader::bookmarkForPoint(const QPoint &, Bookmark *)
{
    return HasNull<Bookmark>::null();
}

Bookmark ComicsReader::bookmarkForCurrentLocation()
{
    Bookmark bookmark;
    bookmark.setId(BOOKMARK_CURRENT);
    bookmark.setContentId(currentPage >= 0 && currentPage < shortcovers.size() ? shortcovers.at(currentPage).getId()
                                                                               : QString());
    bookmark.setVolumeId(currentVolume.getId());
    bookmark.setExtraData(currentPage);
    return bookmark;
}

Bookmark ComicsReader::bookmarkForVolume(const Volume &volume)
{
    const Volume stored = VolumeManager::getById(volume.getBookId().isEmpty() ? volume.getId() : volume.getBookId(),
                                                 QString());
    Bookmark bookmark;
    bookmark.setId(BOOKMARK_CURRENT);
    bookmark.setContentId(QString::fromUtf8(stored.getChapterIdBookmarked()));
    bookmark.setVolumeId(stored.getId());
    bookmark.setExtraData(static_cast<int>(stored.getPercentRead() / 100.0 * stored.getPageCount()));
    return bookmark;
}

void ComicsReader::enterAnimationMode()
{
    if (dynamic_cast<QByteArrayArchive *>(archive) != nullptr)
        return;
    PanningMixin::enterAnimationMode();
}

QString ComicsReader::pageName(int page) const
{
    const Shortcover shortcover = page >= 0 && page < shortcovers.size() ? shortcovers.at(page) : Shortcover();
    QString name = shortcover.getId();
    name.remove(currentVolume.getId() + QLatin1Char('/'));
    return name;
}

bool ComicsReader::setPage(int page)
{
    exitAnimationMode(false);
    currentVolume.setReadStatus(1);
    currentPage = page;
    emit setChapterIndex(page);
    emit footerEvent(QString(), page + 1, pageCount());
    if (pluginState != nullptr) {
        // An empty book has no progress (rather than a division by zero).
        const int progress = pageCount() > 0 ? static_cast<int>(float(page + 1) * 100.0f / float(pageCount())) : 0;
        pluginState->setReadingProgress(progress);
    }
    if (archive == nullptr) {
        archive = ComicArchiveFactory::instance(withoutFileScheme(currentVolume.getId()));
        if (archive == nullptr) {
            qDebug() << "Couldn't open the file" << currentVolume.getId();
            contentError();
            return false;
        }
    }
    pageImage = archive->data(pageName(currentPage));
    if (!pageImage.isNull()) {
        monoImage = QImage();
        calculateBaseScale();
        update();
        return true;
    }
    qDebug() << "Couldn't figure out this file type!";
    contentError();
    return false;
}

QTransform ComicsReader::transformForDogEar(const Bookmark &, const QSize &size)
{
    const QRect screen = MainWindowController::sharedInstance()->uiGeometry();
    return QTransform::fromTranslate(screen.width() - size.width(), 0);
}

QList<Bookmark> ComicsReader::availableDogEars()
{
    if (pageCount() == 0)
        return {};
    const QList<Bookmark> existing = dogEarManager()->getDogEars(currentPage);
    if (!existing.isEmpty())
        return {existing.first()};
    const QString contentId =
        currentPage >= 0 && currentPage < shortcovers.size() ? shortcovers.at(currentPage).getId() : QString();
    return {dogEarManager()->createDogEar(contentId, currentVolume.getId(), QString(), QString::number(currentPage),
                                          double(currentPage / pageCount()))};
}

QString ComicsReader::getDogEarContext(const Bookmark &)
{
    return QString();
}

void ComicsReader::contentError()
{
    QTimer::singleShot(0, this, [this] {
        ConfirmationDialog *dialog = ConfirmationDialogFactory::getConfirmationDialog(nullptr);
        connect(dialog, &QDialog::accepted, this, &ComicsReader::loadFailed);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setTitle(tr("Oops! This document couldn't be opened."));
        dialog->setText(tr("There might be a problem with the file."));
        dialog->setAcceptButtonText(tr("OK"));
        dialog->open();
    });
}

void ComicsReader::renderVolume(const Volume &volume)
{
    emit setHeaderText(volume.getAttribute(ATTRIBUTE_TITLE).toString());
    shortcovers = ShortcoverManager::retrieveByBookId(volume.getId(), QString());
    if (shortcovers.isEmpty()) {
        qDebug() << "No comics for" << volume.getId();
        return;
    }
    const QString chapter = QString::fromUtf8(volume.getChapterIdBookmarked());
    for (const Shortcover &shortcover : shortcovers) {
        if (shortcover.getId() == chapter) {
            renderShortcover(shortcover, NavigationBookmark);
            return;
        }
    }
    renderShortcover(shortcovers.first(), NavigationBookmark);
}

void ComicsReader::renderShortcover(const Shortcover &content, ReadingNavigationType)
{
    currentVolume = VolumeManager::getById(content.getBookId(), QString());
    if (shortcovers.isEmpty())
        shortcovers = ShortcoverManager::retrieveByBookId(currentVolume.getId(), QString());
    currentPage = content.getVolumeIndex();
    dogEarManager()->createTable(currentVolume.getId(), true);
    if (setPage(currentPage)) {
        emit doneLoading();
        emit allHighlightsLoaded();
    }
}

void ComicsReader::renderShortcoverWithBookmark(const Shortcover &shortcover, const Bookmark &bookmark)
{
    renderShortcover(shortcover, NavigationBookmark);
    setPage(decimal(bookmark.getExtraData()));
}

void ComicsReader::saveBookmark()
{
    if (currentPage < 0 || currentPage >= shortcovers.size())
        return;
    const int percent = pageCount() > 0 ? currentPage * 100 / pageCount() : 0;
    VolumeManager::updateBookmark(currentVolume, shortcovers.at(currentPage).getId(), percent,
                                  QDateTime::currentDateTimeUtc(), QString());
    const int status = currentVolume.getReadStatus() == 2 || shortcovers.size() == 1 ? 2 : 1;
    VolumeManager::sharedInstance()->updateReadingStatus(currentVolume.getId(), status, Device::getCurrentDevice());
}

void ComicsReader::goToPrevPage()
{
    if (currentPage >= 1)
        setPage(currentPage - 1);
}

void ComicsReader::goToNextPage()
{
    if (currentPage + 1 < pageCount()) {
        setPage(currentPage + 1);
        return;
    }
    // The end of the book: keep the first page as the reading position and close.
    currentVolume.setReadStatus(2);
    const int page = currentPage;
    currentPage = 0;
    saveBookmark();
    ReadingController::sharedInstance()->closeReadingView();
    currentPage = page;
}

void ComicsReader::goToPage(int page)
{
    if (page >= 1 && page <= pageCount())
        setPage(page - 1);
}

void ComicsReader::goToNextChapter()
{
    goToNextPage();
}

void ComicsReader::goToPrevChapter(ReadingNavigationType)
{
    goToPrevPage();
}

void ComicsReader::fontSettingsChanged()
{
    emit doneLoading();
}

void ComicsReader::getDogEarKey(int &key, const Bookmark &dogEar)
{
    key = decimal(dogEar.getExtraData());
}

void ComicsReader::resizeEvent(QResizeEvent *e)
{
    const QRect screen = MainWindowController::sharedInstance()->uiGeometry();
    if (geometry() != QRect(0, 0, screen.width(), screen.height()))
        setGeometry(0, 0, screen.width(), screen.height());
    ImageViewBase::resizeEvent(e);
}

void ComicsReader::calculateTOCIndex(int *index)
{
    if (index != nullptr)
        *index = currentPage;
}

void ComicsReader::calculatePageForBookmark(const Bookmark &bookmark, int *page)
{
    if (page != nullptr)
        *page = decimal(bookmark.getExtraData()) + 1;
}
