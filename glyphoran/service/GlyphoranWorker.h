#pragma once
// Scans the user's font folder into the font database and hands the whole
// catalogue back once per completed scan.
#include <QFontDatabase>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QSqlDatabase>
#include <QStringList>

#include <atomic>
#include <memory>

using FontWritingSystemMap = QMap<QString, QList<QFontDatabase::WritingSystem>>;

// State that the service and the worker share: it outlives whichever of them ends
// first, so the service can ask for an abort and test for the end of a scan while
// the pool deletes the worker.
struct ScanState {
    std::atomic<bool> abort{false};
    std::atomic<bool> finished{false};
};

class GlyphoranWorker : public QObject, public QRunnable
{
    Q_OBJECT
public:
    GlyphoranWorker();
    ~GlyphoranWorker() override;

    void run() override;
    void abort();
    std::shared_ptr<ScanState> state() const { return m_state; }

    QMap<QString, QString> fetchFonts();
    void insertFont(const QString &path, const QStringList &families, const QStringList &writingSystems);
    void purgeRemovedFonts(const QStringList &paths);
    void complete();

signals:
    void done(const QMap<QString, QString> &fonts, const FontWritingSystemMap &fontWritingSystems);

private:
    bool aborted() const { return m_state->abort.load(); }
    void migrate();

    QSqlDatabase m_database;
    std::shared_ptr<ScanState> m_state = std::make_shared<ScanState>();
};

Q_DECLARE_METATYPE(FontWritingSystemMap)
