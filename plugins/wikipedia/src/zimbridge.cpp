#include "zimbridge.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr char kMarker[] = "___EOF___";
constexpr int kMarkerLength = 9;

QMutex &exchangeLock()
{
    static QMutex lock;
    return lock;
}

QString &helperOverride()
{
    static QString path;
    return path;
}

} // namespace

int &ZimBridge::waitMs()
{
    static int ms = 30000;
    return ms;
}

QString ZimBridge::helperPath()
{
    return helperOverride().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/zim")
                                      : helperOverride();
}

void ZimBridge::setHelperPathForTesting(const QString &path)
{
    helperOverride() = path;
}

ZimBridge::ZimBridge(const QString &path, QObject *parent)
    : QObject(parent), m_path(QString(path).replace(QStringLiteral(".zimaa"), QStringLiteral(".zim"))),
      m_process(new QProcess(this))
{
}

ZimBridge::~ZimBridge()
{
    if (m_process->state() == QProcess::Running)
        m_process->write("quit");
    // The process object goes with the bridge and ends a helper that still runs.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(1000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

QByteArray ZimBridge::runZim(const QByteArray &command)
{
    // A line feed would make a second command of the rest.
    if (command.contains('\n'))
        return QByteArray();
    QMutexLocker locker(&exchangeLock());
    if (m_process->state() != QProcess::Running) {
        m_process->start(helperPath(), {m_path}, QIODevice::ReadWrite);
        m_process->waitForStarted(waitMs());
    }
    QByteArray answer;
    if (m_process->state() == QProcess::Running) {
        m_process->write(command + '\n');
        m_process->waitForBytesWritten(waitMs());
        while (m_process->state() == QProcess::Running) {
            if (!m_process->waitForReadyRead(waitMs()) && m_process->state() == QProcess::Running
                && m_process->bytesAvailable() == 0) {
                // A helper that stays alive but says nothing would hold the lock for ever.
                qDebug() << Q_FUNC_INFO << "no answer within" << waitMs() << "ms; stopping the helper";
                m_process->kill();
                m_process->waitForFinished(5000);
                break;
            }
            answer += m_process->readAllStandardOutput();
            if (answer.endsWith(kMarker)) {
                answer.chop(kMarkerLength);
                break;
            }
        }
        if (m_process->state() != QProcess::Running)
            answer += m_process->readAllStandardOutput();
    }
    const QByteArray errors = m_process->readAllStandardError();
    if (!errors.isEmpty())
        qDebug() << Q_FUNC_INFO << "error: " << errors;
    return answer;
}

QString ZimBridge::text(const QByteArray &command)
{
    const QByteArray answer = runZim(command);
    const int nul = answer.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? answer : answer.left(nul));
}

QByteArray ZimBridge::getArticle(const QString &path)
{
    return runZim(QStringLiteral("findx %1").arg(path).toUtf8());
}

QStringList ZimBridge::autocomplete(const QString &typed)
{
    return text(QStringLiteral("search %1").arg(typed).toUtf8()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray ZimBridge::getMainPageUrl()
{
    return runZim("mainurl");
}

QByteArray ZimBridge::getRandomArticleUrl()
{
    return runZim("randomurl");
}

QString ZimBridge::getTitle()
{
    return text("title");
}

QString ZimBridge::getAuthor()
{
    return text("author");
}

QString ZimBridge::getPublisher()
{
    return text("publisher");
}

QString ZimBridge::getDate()
{
    return text("date");
}

QString ZimBridge::getDescription()
{
    return text("description");
}

QString ZimBridge::getLanguage()
{
    return text("language");
}
