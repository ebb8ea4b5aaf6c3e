#pragma once
// The comics plug-in's view of every document kind: an archive that names its pages and
// decodes one page on request. Names that are absolute, hold a ".." segment or a control
// character are never pages: they could make a page id reach outside its book's id.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>

struct zip;
typedef struct zip zip_t;

namespace comics {

// Limits on what one page, or an outside program's output, may bring into memory.
struct Limits
{
    qint64 maxEntryBytes = 64 * 1024 * 1024;
    qint64 maxProgramOutputBytes = 64 * 1024 * 1024;
    int programWaitMs = 30000;
    int maxPageCount = 100000;
};
Limits &limits();

// True for a name that may become a page (see above).
bool isSafePageName(const QString &name);

// Decodes an image, shrinking by 0.75 while it is over 16,777,216 pixels; null when the
// decoder cannot scale such an image.
QImage decodeBounded(QIODevice *device, const QByteArray &format = QByteArray());
QImage decodeBounded(const QByteArray &bytes);

// What an outside program brought back.
struct ProgramResult
{
    bool finished = false;  // ended in time, output within the cap
    int exitCode = -1;
    QByteArray output;
};
// Runs a started process to its end: its output is read as it comes and the program is
// killed when the output grows past the cap or the wait ends.
ProgramResult collect(QProcess &process);

} // namespace comics

class ComicArchive
{
public:
    virtual ~ComicArchive();
    virtual QStringList files() = 0;
    virtual QImage data(const QString &name) = 0;
};

class ComicZipArchive : public ComicArchive
{
public:
    explicit ComicZipArchive(const QString &path);
    ~ComicZipArchive() override;
    QStringList files() override;
    QImage data(const QString &name) override;
    // The entry's bytes; empty when it is missing, above the size cap or unreadable.
    QByteArray raw(const QString &name);

private:
    zip_t *m_zip = nullptr;
};

class RarArchive : public ComicArchive
{
public:
    explicit RarArchive(const QString &path);
    QStringList files() override;
    QImage data(const QString &name) override;
    // The folder of the application's executables, unless a test names another.
    static QString unrarPath();
    static void setProgramFolderForTesting(const QString &folder);

private:
    QString m_path;
};

class XpsArchive : public ComicArchive
{
public:
    enum EXEC_STATE { Render = 0, Count = 1 };
    explicit XpsArchive(const QString &path);
    QStringList files() override;
    QImage data(const QString &name) override;
    // A mudraw process (not started) for the input, rendering the page named by name or
    // counting the pages; the caller owns it.
    static QProcess *mupdf(const QString &input, EXEC_STATE state, const QString &name = QString());
    static QStringList pageNames(const QByteArray &countOutput);

protected:
    QString m_path;
};

class DocArchive : public XpsArchive
{
public:
    explicit DocArchive(const QString &path);
    QStringList files() override;
    QImage data(const QString &name) override;
    static QProcess *antiword(const QString &path);
};

class NullArchive : public ComicArchive
{
public:
    explicit NullArchive(const QString &path);
    QStringList files() override;
    QImage data(const QString &name) override;

private:
    QString m_path;
};

class QByteArrayArchive : public ComicArchive
{
public:
    explicit QByteArrayArchive(const QByteArray &bytes);
    QStringList files() override;
    QImage data(const QString &name) override;

private:
    QImage m_image;
};

namespace ComicArchiveFactory {
// A new archive for the path by its suffix; null for a kind that is not known.
ComicArchive *instance(const QString &path);
} // namespace ComicArchiveFactory
