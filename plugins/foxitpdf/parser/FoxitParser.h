#pragma once
#include <QString>

#include "tezmon/ParserInterface.h"

// Brings a PDF into the library: the book's record and its chapters from the parser
// service, and on request its cover, drawn by the service into a shared surface.
class FoxitParser : public ParserInterface
{
    Q_OBJECT
public:
    FoxitParser();
    ~FoxitParser() override;

    void parse(const QString &path) override;
    void parseCoverImage(const Volume &volume) override;
    bool prefers(const QString &path) const override;

    // The ISO text of a PDF date ("D:yyyyMMddHHmmss..."), empty when it does not parse.
    static QString publicationDate(const QVariant &date);
    // The page scaled into the portrait box of the screen.
    static QSize coverSize(const QSize &screen, int pageWidth, int pageHeight);

private:
    QString m_path;
};
