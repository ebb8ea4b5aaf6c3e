#pragma once
#include "tezmon/ParserInterface.h"

// One book with one chapter per ZIM file, its metadata from the zim helper.
class WikipediaReaderParser : public ParserInterface
{
    Q_OBJECT
public:
    WikipediaReaderParser();
    void parse(const QString &path) override;
    void parseCoverImage(const Volume &volume) override;
    bool prefers(const QString &path) const override;
};
