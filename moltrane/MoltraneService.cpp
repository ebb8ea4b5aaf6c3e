#include "MoltraneService.h"

#include "LanguageDetection.h"

MoltraneService::MoltraneService(QObject *parent, std::unique_ptr<moltrane::EncodingDetector> detector)
    : QObject(parent), m_detector(std::move(detector))
{
}

MoltraneService::~MoltraneService() = default;

QString MoltraneService::codecForBytes(const QByteArray &bytes)
{
    // A few bytes carry no reliable sign of their encoding: they are taken as UTF-8.
    if (bytes.size() < 4)
        return QStringLiteral("UTF-8");
    return moltrane::codecNameFor(m_detector->detect(bytes));
}

QStringList MoltraneService::languageForUTF8Bytes(const QByteArray &bytes)
{
    return moltrane::languagesOfUtf8(bytes);
}

QString MoltraneService::languageForString(const QString &s)
{
    return moltrane::languageOfString(s);
}

QList<int> MoltraneService::writingSystemsForUTF8Bytes(const QByteArray &bytes)
{
    return moltrane::writingSystemsOfUtf8(bytes);
}
