#pragma once
// The application's stores of books, chapters and dog-ears: one SQLite file under the device
// root ("/mnt/onboard/.pelu/tezmon-content.sqlite"). Values reach SQL only as bound values.
#include <QList>
#include <QObject>
#include <QString>

#include "tezmon/Content.h"

class Device;
class ParserInterface;

class VolumeManager
{
public:
    static VolumeManager *sharedInstance();

    static Volume getById(const QString &id, const QString &user);
    static void store(const Volume &volume);
    // Stores the reading position: chapter, percentage read and when.
    static void updateBookmark(Volume &volume, const QString &chapterId, int percent, const QDateTime &when,
                               const QString &user);
    void updateReadingStatus(const QString &id, int status, const Device &device);
};

class ShortcoverManager
{
public:
    // The chapters of a book, ordered by their volume index.
    static QList<Shortcover> retrieveByBookId(const QString &bookId, const QString &user);
    static void store(const Shortcover &shortcover);
};

namespace tezmon {
// Stores every record a parser emits, as the application does.
void storeWhatIsParsed(ParserInterface *parser);
// Empties the stores (tests, and a new device root).
void clearContentStore();
} // namespace tezmon

// Page bookmarks ("dog-ears") of the open book.
class DogEarManager : public QObject
{
    Q_OBJECT
public:
    DogEarManager();
    void createTable(const QString &volumeId, bool create);
    // The dog-ears whose key (as the view names it through getDogEarKey) is page.
    QList<Bookmark> getDogEars(int page);
    Bookmark createDogEar(const QString &contentId, const QString &volumeId, const QString &text,
                          const QString &extraData, double position);
    void addDogEar(const Bookmark &dogEar);
    void removeDogEar(const Bookmark &dogEar);

signals:
    void getDogEarKey(int &key, const Bookmark &dogEar);

private:
    QString m_volumeId;
};

// What the application does around the open reading view.
class ReadingController : public QObject
{
    Q_OBJECT
public:
    static ReadingController *sharedInstance();
    void closeReadingView();
    int closeCount() const { return m_closes; }

signals:
    void readingViewClosed();

private:
    int m_closes = 0;
};

// What the device's hardware does for the display.
class HardwareFactory
{
public:
    static HardwareFactory *sharedInstance();
    bool supportsHardwareDithering() const { return m_dithering; }
    // Off the device there is no panel: tests choose.
    void setSupportsHardwareDithering(bool on) { m_dithering = on; }

private:
    bool m_dithering = true;
};

// The screen's orientation: 0 and 2 portrait, 1 and 3 landscape.
namespace ScreenOrientation {
int current();
void setCurrent(int orientation);
} // namespace ScreenOrientation
