#pragma once
// A plug-in's parser: tells the reading application about a book file through its signals,
// emitted while parse() or parseCoverImage() runs.
#include <QImage>
#include <QObject>
#include <QVariantMap>

#include "tezmon/Content.h"

class ParserInterface : public QObject
{
    Q_OBJECT
public:
    explicit ParserInterface(QObject *parent = nullptr);
    ~ParserInterface() override;

    virtual void parse(const QString &path) = 0;
    virtual void parseCoverImage(const Volume &volume) = 0;
    virtual bool prefers(const QString &path) const = 0;

signals:
    void volumeParsed(Volume &volume, const QMap<QString, QVariant> &extra);
    void shortcoverParsed(Shortcover &shortcover);
    void imageParsed(const Volume &volume, const QImage &image);
};
