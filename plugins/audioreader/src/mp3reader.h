#pragma once
// The audio-book player view: one track at a time, read whole from the book's archive and
// played from memory.
#include <QByteArray>
#include <QList>
#include <QMediaPlayer>
#include <QWidget>

#include "tezmon/AudioPlayer.h"
#include "tezmon/Content.h"
#include "tezmon/GestureDelegate.h"
#include "tezmon/GestureReceiver.h"

class MP3Archive;
class N3ButtonLabel;
class PluginState;
class QBuffer;
class QLabel;
class RegularLabel;
class SwipeGesture;
class TapGesture;

struct Ui_MP3Reader
{
    QLabel *coverImage;
    RegularLabel *title;
    RegularLabel *volume;
    N3ButtonLabel *playPause;
    N3ButtonLabel *forward;
    N3ButtonLabel *backward;
    N3ButtonLabel *slower;
    N3ButtonLabel *normal;
    N3ButtonLabel *faster;
    N3ButtonLabel *nextChapter;
    N3ButtonLabel *prevChapter;
    N3ButtonLabel *volumeUp;
    N3ButtonLabel *volumeDown;
    N3ButtonLabel *logVolumeUp;
    N3ButtonLabel *logVolumeDown;
    RegularLabel *total;
    RegularLabel *current;

    void setupUi(QWidget *view);
};

class MP3Reader : public QWidget, public GestureReceiver, public GestureDelegate
{
    Q_OBJECT
public:
    MP3Reader(QWidget *parent, PluginState *state);
    ~MP3Reader() override;

    bool tapGesture(GestureReceiver *receiver, QGesture *gesture) override;
    bool swipeGesture(GestureReceiver *receiver, QGesture *gesture) override;
    virtual void goToChapter(int index);
    virtual void panAndFitToRect(const QRect &rect);
    virtual bool setPage(int index);

    void contentError();
    AudioPlayer *audioPlayer() const { return player; }
    const Ui_MP3Reader &widgets() const { return *form; }
    int trackIndex() const { return currentIndex; }

signals:
    void footerEvent(const QString &title, int page, int numPages);
    void setChapterIndex(int index);
    void setHeaderText(const QString &text);
    void doneLoading();
    void allHighlightsLoaded();
    void processSwipe(SwipeGesture *swipe);
    void processTap(TapGesture *tap);
    void loadFailed();

public slots:
    void renderVolume(const Volume &volume);
    virtual void renderShortcover(const Shortcover &content, ReadingNavigationType type);
    void renderShortcoverWithBookmark(const Shortcover &shortcover, const Bookmark &bookmark);
    void saveBookmark();
    void goToPrevPage();
    void goToNextPage();
    void goToPage(int page);
    void goToNextChapter();
    void goToPrevChapter(ReadingNavigationType type);
    void fontSettingsChanged();
    void resizeEvent(QResizeEvent *e) override;
    void calculateTOCIndex(int *index);
    void calculatePageForBookmark(const Bookmark &bookmark, int *page);

private slots:
    void volumeUp();
    void volumeDown();
    void logVolumeUp();
    void logVolumeDown();
    void forward();
    void backward();
    void faster();
    void normal();
    void slower();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void applyVolume(int level, bool logarithmic);
    void updateCover();
    void updatePlayButton(QMediaPlayer::State state);
    int pageCount() const { return currentVolume.getPageCount(); }

    Volume currentVolume;
    QList<Shortcover> shortcovers;
    int currentIndex = 0;
    Ui_MP3Reader *form;
    BluetoothDeviceManager bluetoothDeviceManager;
    AudioPlayer *player = nullptr;
    MP3Archive *archive = nullptr;
    PluginState *pluginState = nullptr;
    QByteArray trackData;
    QBuffer *trackBuffer = nullptr;
    int volumeLevel = 10;
};
