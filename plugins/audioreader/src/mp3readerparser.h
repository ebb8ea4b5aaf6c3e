#pragma once
#include "tezmon/ParserInterface.h"

// One Volume per .mp3z file and one Shortcover per track.
class MP3ReaderParser : public ParserInterface
{
    Q_OBJECT
public:
    MP3ReaderParser();
    void parse(const QString &path) override;
    void parseCoverImage(const Volume &volume) override;
    bool prefers(const QString &path) const override;
};
