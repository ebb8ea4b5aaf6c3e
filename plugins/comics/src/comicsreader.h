#pragma once
// The comics reading view: one page image at a time, decoded through the book's archive.
#include <QImage>
#include <QList>

#include "tezmon/Content.h"
#include "tezmon/DogEarDelegate.h"
#include "tezmon/ImageView.h"

class ComicArchive;
class PluginState;
class SwipeGesture;
class TapGesture;

class ComicsReader : public ImageView, public DogEarDelegate, public HyperlinkDelegate
{
    Q_OBJECT
    Q_INTERFACES(DogEarDelegate HyperlinkDelegate)
public:
    ComicsReader(QWidget *parent, PluginState *state);
    ~ComicsReader() override;

    QRect imageRect() const override;
    bool tapGesture(GestureReceiver *receiver, QGesture *gesture) override;
    void renderImage(QPainter *painter) override;
    bool allowDoubleTap(GestureReceiver *receiver, QGesture *gesture) override;
    bool swipeGesture(GestureReceiver *receiver, QGesture *gesture) override;
    virtual void goToChapter(int index);
    virtual void panAndFitToRect(const QRect &rect);
    Bookmark bookmarkForPoint(const QPoint &point, Bookmark *bookmark) override;
    Bookmark bookmarkForCurrentLocation() override;
    Bookmark bookmarkForVolume(const Volume &volume) override;
    void enterAnimationMode() override;
    virtual bool setPage(int page);
    QTransform transformForDogEar(const Bookmark &dogEar, const QSize &size) override;
    QList<Bookmark> availableDogEars() override;
    QString getDogEarContext(const Bookmark &dogEar) override;

    void contentError();
    int page() const { return currentPage; }
    const QImage &image() const { return pageImage; }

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
    void renderShortcover(const Shortcover &content, ReadingNavigationType type);
    void renderShortcoverWithBookmark(const Shortcover &shortcover, const Bookmark &bookmark);
    void saveBookmark();
    void goToPrevPage();
    void goToNextPage();
    void goToPage(int page);
    void goToNextChapter();
    void goToPrevChapter(ReadingNavigationType navigationType);
    void fontSettingsChanged();
    void getDogEarKey(int &key, const Bookmark &dogEar);
    void resizeEvent(QResizeEvent *e) override;
    void calculateTOCIndex(int *index);
    void calculatePageForBookmark(const Bookmark &bookmark, int *page);

protected:
    bool event(QEvent *e) override;

private:
    int pageCount() const { return currentVolume.getPageCount(); }
    QString pageName(int page) const;
    void rotateSwipeIfLandscape(SwipeGesture *swipe) const;

    Volume currentVolume;
    QList<Shortcover> shortcovers;
    int currentPage = 0;
    QImage pageImage;
    QImage monoImage;
    ComicArchive *archive = nullptr;
    PluginState *pluginState = nullptr;
};
