#pragma once
// Turns a comic archive, a document or a single image into one Volume and one Shortcover
// per page.
#include "tezmon/ParserInterface.h"

class ComicsReaderParser : public ParserInterface
{
    Q_OBJECT
public:
    ComicsReaderParser();

    void parse(const QString &path) override;
    void parseCoverImage(const Volume &volume) override;
    bool prefers(const QString &path) const override;

    // A readable image by its name's ending, outside a "__MACOSX/" folder.
    static bool isSupportedImage(const QString &name);
    // The image-reading layer's format names and MIME types, asked for once.
    static const QList<QByteArray> &imageFormats();
    static const QList<QByteArray> &imageMimeTypes();
    // The page names of the book at path, in page order.
    static QStringList listPages(const QString &path);
};
