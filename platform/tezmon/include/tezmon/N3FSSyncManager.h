#pragma once
// Asks the library to look again at folders whose files changed. The stand-in has no
// library; it records what it is asked, in order, so callers can be checked.
#include <QObject>
#include <QStringList>

class N3FSSyncManager : public QObject
{
    Q_OBJECT
public:
    static N3FSSyncManager *sharedInstance();

    virtual void rescan(const QStringList &folders);
    QList<QStringList> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void rescanRequested(const QStringList &folders);

private:
    N3FSSyncManager() = default;
    QList<QStringList> m_requests;
};
