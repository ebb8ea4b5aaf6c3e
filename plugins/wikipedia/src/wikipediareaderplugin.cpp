#include "wikipediareaderplugin.h"

#include "wikipediareader.h"
#include "wikipediareaderparser.h"

QSet<QByteArray> WikipediaReaderPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-Wikipedia-ebook"), QByteArrayLiteral("application/wikipedia")};
}

QStringList WikipediaReaderPlugin::fileExtensions()
{
    return {QStringLiteral("*.zim"), QStringLiteral("*.zimaa")};
}

QWidget *WikipediaReaderPlugin::reader(PluginState *state, QWidget *parent)
{
    return new WikipediaReader(state, parent);
}

ParserInterface *WikipediaReaderPlugin::parser()
{
    return new WikipediaReaderParser;
}
