#include "GlyphoranAdaptor.h"

#include <QMetaObject>

GlyphoranAdaptor::GlyphoranAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

QString GlyphoranAdaptor::bestFontForLanguage(const QString &languageIso639)
{
    QString font;
    QMetaObject::invokeMethod(parent(), "bestFontForLanguage", Q_RETURN_ARG(QString, font),
                              Q_ARG(QString, languageIso639));
    return font;
}

bool GlyphoranAdaptor::busy()
{
    bool value = false;
    QMetaObject::invokeMethod(parent(), "busy", Q_RETURN_ARG(bool, value));
    return value;
}

QStringList GlyphoranAdaptor::downloadableFontFamilies()
{
    QStringList fonts;
    QMetaObject::invokeMethod(parent(), "downloadableFontFamilies", Q_RETURN_ARG(QStringList, fonts));
    return fonts;
}

QString GlyphoranAdaptor::findFont(int writingSystem)
{
    QString font;
    QMetaObject::invokeMethod(parent(), "findFont", Q_RETURN_ARG(QString, font), Q_ARG(int, writingSystem));
    return font;
}

QVariantMap GlyphoranAdaptor::fonts()
{
    QVariantMap fontNameToPath;
    QMetaObject::invokeMethod(parent(), "fonts", Q_RETURN_ARG(QVariantMap, fontNameToPath));
    return fontNameToPath;
}

bool GlyphoranAdaptor::hasWritingSystem(const QString &fontFamilyName, int writingSystem)
{
    bool value = false;
    QMetaObject::invokeMethod(parent(), "hasWritingSystem", Q_RETURN_ARG(bool, value),
                              Q_ARG(QString, fontFamilyName), Q_ARG(int, writingSystem));
    return value;
}

QStringList GlyphoranAdaptor::pathsForFont(const QString &name)
{
    QStringList paths;
    QMetaObject::invokeMethod(parent(), "pathsForFont", Q_RETURN_ARG(QStringList, paths), Q_ARG(QString, name));
    return paths;
}

void GlyphoranAdaptor::shutdown()
{
    QMetaObject::invokeMethod(parent(), "shutdown");
}

void GlyphoranAdaptor::start()
{
    QMetaObject::invokeMethod(parent(), "start");
}
