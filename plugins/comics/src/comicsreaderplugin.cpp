#include "comicsreaderplugin.h"

#include "comicsreader.h"
#include "comicsreaderparser.h"

QSet<QByteArray> ComicsReaderPlugin::mimeTypes()
{
    QSet<QByteArray> types;
    for (const QByteArray &format : ComicsReaderParser::imageFormats())
        types.insert("image/" + format);
    for (const QByteArray &type : ComicsReaderParser::imageMimeTypes())
        types.insert(type);
    types.insert("application/x-cbz");
    types.insert("application/x-cbr");
    types.insert("application/vnd.ms-xpsdocument");
    types.insert("application/msword");
    return types;
}

QStringList ComicsReaderPlugin::fileExtensions()
{
    QStringList extensions = {QStringLiteral("*.cbz"), QStringLiteral("*.cbr"), QStringLiteral("*.xps"),
                              QStringLiteral("*.oxps"), QStringLiteral("*.doc")};
    for (const QByteArray &format : ComicsReaderParser::imageFormats())
        extensions.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return extensions;
}

QWidget *ComicsReaderPlugin::reader(PluginState *state, QWidget *parent)
{
    return new ComicsReader(parent, state);
}

ParserInterface *ComicsReaderPlugin::parser()
{
    return new ComicsReaderParser;
}
