#include "mobiinstapaperreaderplugin.h"

#include "mobiinstapaperreaderparser.h"
#include "mobiinstapaperreader.h"

QSet<QByteArray> MobiinstapaperReaderPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-mobiinstapaper-ebook"), QByteArrayLiteral("application/mobi")};
}

QStringList MobiinstapaperReaderPlugin::fileExtensions()
{
    return {QStringLiteral("*.mobi"), QStringLiteral("*.prc"), QStringLiteral("*.azw")};
}

QWidget *MobiinstapaperReaderPlugin::reader(PluginState *state, QWidget *parent)
{
    return new MobiinstapaperReader(state, parent);
}

ParserInterface *MobiinstapaperReaderPlugin::parser()
{
    return new MobiinstapaperReaderParser;
}
