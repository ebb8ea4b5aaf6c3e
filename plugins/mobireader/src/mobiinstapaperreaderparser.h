#pragma once
#include "tezmon/ParserInterface.h"

// One Volume and one Shortcover (the whole text) per Mobi/PDB book.
class MobiinstapaperReaderParser : public ParserInterface
{
    Q_OBJECT
public:
    MobiinstapaperReaderParser();
    void parse(const QString &path) override;
    void parseCoverImage(const Volume &volume) override;
    bool prefers(const QString &path) const override;
};
