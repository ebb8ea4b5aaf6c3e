#pragma once
// Encoding and language detection for the reading application.
#include "EncodingDetector.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class MoltraneService : public QObject
{
    Q_OBJECT
public:
    explicit MoltraneService(QObject *parent = nullptr,
                             std::unique_ptr<moltrane::EncodingDetector> detector = moltrane::makeUchardetDetector());
    ~MoltraneService() override;

public slots:
    QString codecForBytes(const QByteArray &bytes);
    QStringList languageForUTF8Bytes(const QByteArray &bytes);
    QString languageForString(const QString &s);
    QList<int> writingSystemsForUTF8Bytes(const QByteArray &bytes);

private:
    std::unique_ptr<moltrane::EncodingDetector> m_detector;
};
