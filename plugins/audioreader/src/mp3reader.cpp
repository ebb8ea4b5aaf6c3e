#include "mp3reader.h"

#include <QAudio>
#include <QBuffer>
#include <QDateTime>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaContent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "mp3archive.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ConfirmationDialogFactory.h"
#include "tezmon/ContentStore.h"
#include "tezmon/Device.h"
#include "tezmon/Log.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/N3ButtonLabel.h"
#include "tezmon/PluginState.h"
#include "tezmon/RegularLabel.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/TapGesture.h"
#include "tezmon/TapGestureRecognizer.h"

void Ui_MP3Reader::setupUi(QWidget *view)
{
    if (view->objectName().isEmpty())
        view->setObjectName(QStringLiteral("MP3Reader"));
    view->resize(604, 800);
    view->setWindowTitle(QStringLiteral("MP3Reader"));
    auto *layout = new QVBoxLayout(view);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    coverImage = new QLabel(view);
    coverImage->setObjectName(QStringLiteral("coverImage"));
    layout->addWidget(coverImage);
    title = new RegularLabel(view);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    volume = new RegularLabel(view);
    volume->setObjectName(QStringLiteral("volume"));
    layout->addWidget(volume);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto row = [view, layout](const char *name) {
        auto *box = new QHBoxLayout;
        box->setObjectName(QString::fromLatin1(name));
        layout->addLayout(box);
        return box;
    };
    auto button = [view](QHBoxLayout *box, const char *name, const char *text) {
        auto *label = new N3ButtonLabel(view);
        label->setObjectName(QString::fromLatin1(name));
        label->setText(QString::fromLatin1(text));
        label->setIndent(0);
        box->addWidget(label);
        return label;
    };
    QHBoxLayout *r = row("horizontalLayout");
    playPause = button(r, "playPause", "Play");
    r = row("horizontalLayout2");
    forward = button(r, "forward", "Forward");
    backward = button(r, "backward", "Backword");
    slower = button(r, "slower", "0.8");
    normal = button(r, "normal", "1.0");
    faster = button(r, "faster", "1.2");
    r = row("horizontalLayout3");
    nextChapter = button(r, "nextChapter", "Next Chapter");
    prevChapter = button(r, "prevChapter", "Previous Chapter");
    r = row("horizontalLayout4");
    volumeUp = button(r, "volumeUp", "Volume Up (Linear)");
    volumeDown = button(r, "volumeDown", "Volume Down (Linear)");
    r = row("horizontalLayout5");
    logVolumeUp = button(r, "logVolumeUp", "Volume Up (Log10)");
    logVolumeDown = button(r, "logVolumeDown", "Volume Down (Log10)");
    r = row("horizontalLayout6");
    total = new RegularLabel(view);
    total->setObjectName(QStringLiteral("total"));
    total->setText(QStringLiteral("Total: "));
    r->addWidget(total);
    current = new RegularLabel(view);
    current->setObjectName(QStringLiteral("current"));
    current->setText(QString());
    r->addWidget(current);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    QMetaObject::connectSlotsByName(view);
}

MP3Reader::MP3Reader(QWidget *parent, PluginState *state)
    : QWidget(parent != nullptr ? parent->parentWidget() : nullptr), form(new Ui_MP3Reader)
{
    form->setupUi(this);
    pluginState = state;
    if (pluginState != nullptr)
        pluginState->setViewFlag(1);
    setFocus(Qt::OtherFocusReason);
    setProperty("showTitle", false);
    setProperty("showIndicators", false);
    setProperty("showStatusBottomLine", false);
    grabGesture(TapGestureRecognizer::_gestureType, Qt::GestureFlags());
    SwipeGestureRecognizer::registerRecognizer();
    grabGesture(SwipeGestureRecognizer::_gestureType, Qt::GestureFlags());
    setGestureDelegate(this);

    player = new AudioPlayer;
    connect(form->playPause, &TouchLabel::tapped, player, &AudioPlayer::playPause);
    connect(form->forward, &TouchLabel::tapped, this, &MP3Reader::forward);
    connect(form->backward, &TouchLabel::tapped, this, &MP3Reader::backward);
    connect(form->slower, &TouchLabel::tapped, this, &MP3Reader::slower);
    connect(form->normal, &TouchLabel::tapped, this, &MP3Reader::normal);
    connect(form->faster, &TouchLabel::tapped, this, &MP3Reader::faster);
    connect(form->nextChapter, &TouchLabel::tapped, this, &MP3Reader::goToNextPage);
    connect(form->prevChapter, &TouchLabel::tapped, this, &MP3Reader::goToPrevPage);
    connect(form->volumeUp, &TouchLabel::tapped, this, &MP3Reader::volumeUp);
    connect(form->volumeDown, &TouchLabel::tapped, this, &MP3Reader::volumeDown);
    connect(form->logVolumeUp, &TouchLabel::tapped, this, &MP3Reader::logVolumeUp);
    connect(form->logVolumeDown, &TouchLabel::tapped, this, &MP3Reader::logVolumeDown);
    connect(player, &AudioPlayer::trackImageChanged, this, &MP3Reader::updateCover);
    connect(player, &QMediaPlayer::stateChanged, this, &MP3Reader::updatePlayButton);
}

MP3Reader::~MP3Reader()
{
    // The player reads from the buffer, and the buffer from the track bytes: in that order.
    player->stop();
    delete player;
    delete archive;
    delete form;
    delete trackBuffer;
    trackData.clear();
}

bool MP3Reader::event(QEvent *e)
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
        return QWidget::event(e);
    }
}

void MP3Reader::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_VolumeDown:
        volumeDown();
        break;
    case Qt::Key_VolumeUp:
        volumeUp();
        break;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        player->playPause();
        break;
    case Qt::Key_MediaStop:
        player->stop();
        break;
    case Qt::Key_MediaPrevious:
        goToPrevPage();
        break;
    case Qt::Key_MediaNext:
        goToNextPage();
        break;
    default:
        break;
    }
}

bool MP3Reader::tapGesture(GestureReceiver *, QGesture *gesture)
{
    if (gesture->state() == Qt::GestureFinished)
        emit processTap(static_cast<TapGesture *>(gesture));
    return true;
}

bool MP3Reader::swipeGesture(GestureReceiver *, QGesture *gesture)
{
    if (gesture->state() != Qt::GestureStarted)
        return false;
    emit processSwipe(static_cast<SwipeGesture *>(gesture));
    return true;
}

void MP3Reader::goToChapter(int index)
{
    if (index >= 0 && index < shortcovers.size())
        setPage(index);
}

void MP3Reader::panAndFitToRect(const QRect &) {}

bool MP3Reader::setPage(int index)
{
    currentIndex = index;
    emit setChapterIndex(index);
    emit footerEvent(QString(), index + 1, pageCount());
    if (pluginState != nullptr) {
        // A book without tracks has no progress (rather than a division by zero).
        const int progress = pageCount() > 0 ? static_cast<int>(float(index + 1) * 100.0f / float(pageCount())) : 0;
        pluginState->setReadingProgress(progress);
    }
    player->stop();
    // The player lets go of the old buffer before it goes.
    player->setMedia(index, QMediaContent(), nullptr);
    delete archive;
    archive = nullptr;
    delete trackBuffer;
    trackBuffer = nullptr;

    const Shortcover shortcover = index >= 0 && index < shortcovers.size() ? shortcovers.at(index) : Shortcover();
    QString entry = shortcover.getId();
    entry.remove(currentVolume.getId() + QLatin1Char('/'));
    QString path = currentVolume.getId();
    path.remove(QStringLiteral("file://"));
    form->title->setText(QStringLiteral("File Name: ") + entry);

    archive = new MP3Archive(path);
    trackData = archive->data(entry);
    if (trackData.isNull()) {
        qCWarning(ui) << Q_FUNC_INFO << "couldn't figure out this file type!";
        contentError();
        return false;
    }
    trackBuffer = new QBuffer(&trackData);
    trackBuffer->open(QIODevice::ReadOnly);
    applyVolume(volumeLevel, false);
    player->setMedia(index, QMediaContent(QUrl()), trackBuffer);
    player->playPause();
    update();
    return true;
}

void MP3Reader::contentError()
{
    QTimer::singleShot(0, this, [this] {
        ConfirmationDialog *dialog = ConfirmationDialogFactory::getConfirmationDialog(nullptr);
        connect(dialog, &QDialog::accepted, this, &MP3Reader::loadFailed);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setTitle(tr("Oops! This document couldn't be opened."));
        dialog->setText(tr("There might be a problem with the file."));
        dialog->setAcceptButtonText(tr("OK"));
        dialog->open();
    });
}

void MP3Reader::renderVolume(const Volume &volume)
{
    emit setHeaderText(volume.getAttribute(ATTRIBUTE_TITLE).toString());
    shortcovers = ShortcoverManager::retrieveByBookId(volume.getId(), QString());
    if (shortcovers.isEmpty()) {
        qCWarning(ui) << Q_FUNC_INFO << "no mp3s for" << volume.getId();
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

void MP3Reader::renderShortcover(const Shortcover &content, ReadingNavigationType)
{
    currentVolume = VolumeManager::getById(content.getBookId(), QString());
    if (shortcovers.isEmpty())
        shortcovers = ShortcoverManager::retrieveByBookId(currentVolume.getId(), QString());
    currentIndex = content.getVolumeIndex();
    setPage(currentIndex);
}

void MP3Reader::renderShortcoverWithBookmark(const Shortcover &shortcover, const Bookmark &bookmark)
{
    renderShortcover(shortcover, NavigationBookmark);
    setPage(bookmark.getExtraData().toString().toInt());
}

void MP3Reader::saveBookmark()
{
    if (currentIndex < 0 || currentIndex >= shortcovers.size())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int percent = pageCount() > 0 ? currentIndex * 100 / pageCount() : 0;
    VolumeManager::updateBookmark(currentVolume, shortcovers.at(currentIndex).getId(), percent, now, QString());
    const int status = currentVolume.getReadStatus() == 2 || shortcovers.size() == 1 ? 2 : 1;
    VolumeManager::sharedInstance()->updateReadingStatus(currentVolume.getId(), status, Device::getCurrentDevice());
}

void MP3Reader::goToPrevPage()
{
    if (currentIndex > 0)
        setPage(currentIndex - 1);
}

void MP3Reader::goToNextPage()
{
    if (currentIndex + 1 < pageCount()) {
        setPage(currentIndex + 1);
        return;
    }
    currentVolume.setReadStatus(2);
    const int index = currentIndex;
    currentIndex = 0;
    saveBookmark();
    ReadingController::sharedInstance()->closeReadingView();
    currentIndex = index;
}

void MP3Reader::goToPage(int page)
{
    if (page >= 1 && page <= pageCount())
        setPage(page - 1);
}

void MP3Reader::goToNextChapter()
{
    goToNextPage();
}

void MP3Reader::goToPrevChapter(ReadingNavigationType)
{
    goToPrevPage();
}

void MP3Reader::fontSettingsChanged()
{
    emit doneLoading();
}

void MP3Reader::resizeEvent(QResizeEvent *e)
{
    const QRect screen = MainWindowController::sharedInstance()->uiGeometry();
    if (geometry() != QRect(0, 0, screen.width(), screen.height()))
        setGeometry(0, 0, screen.width(), screen.height());
    QWidget::resizeEvent(e);
}

void MP3Reader::calculateTOCIndex(int *index)
{
    if (index != nullptr)
        *index = currentIndex;
}

void MP3Reader::calculatePageForBookmark(const Bookmark &bookmark, int *page)
{
    if (page != nullptr)
        *page = bookmark.getExtraData().toString().toInt() + 1;
}

void MP3Reader::applyVolume(int level, bool logarithmic)
{
    if (!logarithmic) {
        form->volume->setText(QStringLiteral("Volume: %1").arg(level));
        player->setVolume(level);
        return;
    }
    const qreal linear =
        QAudio::convertVolume(level / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale) * 100.0;
    const int value = static_cast<int>(std::round(linear));
    form->volume->setText(QStringLiteral("Volume: %1 : %2").arg(level).arg(value));
    player->setVolume(value);
}

void MP3Reader::volumeUp()
{
    volumeLevel = qMin(volumeLevel + 5, 100);
    applyVolume(volumeLevel, false);
}

void MP3Reader::volumeDown()
{
    volumeLevel = qMax(volumeLevel - 5, 0);
    applyVolume(volumeLevel, false);
}

void MP3Reader::logVolumeUp()
{
    volumeLevel = qMin(volumeLevel + 5, 100);
    applyVolume(volumeLevel, true);
}

void MP3Reader::logVolumeDown()
{
    volumeLevel = qMax(volumeLevel - 5, 0);
    applyVolume(volumeLevel, true);
}

void MP3Reader::forward() {}
void MP3Reader::backward() {}

void MP3Reader::faster()
{
    player->setPlaybackRate(1.2);
}

void MP3Reader::normal()
{
    player->setPlaybackRate(1.0);
}

void MP3Reader::slower()
{
    player->setPlaybackRate(0.8);
}

void MP3Reader::updateCover()
{
    const QImage image = player->trackImage();
    form->coverImage->setGeometry(0, 0, image.width(), image.height());
    form->coverImage->setPixmap(QPixmap::fromImage(image));
}

void MP3Reader::updatePlayButton(QMediaPlayer::State state)
{
    if (state == QMediaPlayer::PlayingState)
        form->playPause->setText(QStringLiteral("Pause"));
    else if (state == QMediaPlayer::PausedState)
        form->playPause->setText(QStringLiteral("Play"));
}
