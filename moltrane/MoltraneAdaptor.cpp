#include "MoltraneAdaptor.h"

#include <QMetaObject>

MoltraneAdaptor::MoltraneAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

QString MoltraneAdaptor::codecForBytes(const QByteArray &bytes)
{
    QString codec;
    QMetaObject::invokeMethod(parent(), "codecForBytes", Q_RETURN_ARG(QString, codec), Q_ARG(QByteArray, bytes));
    return codec;
}

QStringList MoltraneAdaptor::languageForUTF8Bytes(const QByteArray &bytes)
{
    QStringList languages;
    QMetaObject::invokeMethod(parent(), "languageForUTF8Bytes", Q_RETURN_ARG(QStringList, languages),
                              Q_ARG(QByteArray, bytes));
    return languages;
}

QString MoltraneAdaptor::languageForString(const QString &s)
{
    QString language;
    QMetaObject::invokeMethod(parent(), "languageForString", Q_RETURN_ARG(QString, language), Q_ARG(QString, s));
    return language;
}

QList<int> MoltraneAdaptor::writingSystemsForUTF8Bytes(const QByteArray &bytes)
{
    QList<int> writingSystems;
    QMetaObject::invokeMethod(parent(), "writingSystemsForUTF8Bytes", Q_RETURN_ARG(QList<int>, writingSystems),
                              Q_ARG(QByteArray, bytes));
    return writingSystems;
}
