#pragma once
#include <QList>
#include <QString>
#include <QTransform>

#include "tezmon/Content.h"

class DogEarManager;
class QWidget;

// A view that shows page bookmarks ("dog-ears") at a corner of its page.
class DogEarDelegate
{
public:
    DogEarDelegate(QWidget *parent, const QString &imagePath);
    virtual ~DogEarDelegate();

    DogEarManager *dogEarManager() const { return m_manager; }
    QString dogEarImagePath() const { return m_imagePath; }

    virtual QList<Bookmark> availableDogEars() = 0;
    virtual QTransform transformForDogEar(const Bookmark &dogEar, const QSize &size) = 0;
    virtual QString getDogEarContext(const Bookmark &dogEar) = 0;

private:
    DogEarManager *m_manager;
    QString m_imagePath;
};
Q_DECLARE_INTERFACE(DogEarDelegate, "DogEarDelegate")

// Bookmarks for places of a view.
class HyperlinkDelegate
{
public:
    virtual ~HyperlinkDelegate();
    virtual Bookmark bookmarkForPoint(const QPoint &point, Bookmark *bookmark) = 0;
    virtual Bookmark bookmarkForCurrentLocation() = 0;
    virtual Bookmark bookmarkForVolume(const Volume &volume) = 0;
};
Q_DECLARE_INTERFACE(HyperlinkDelegate, "HyperlinkDelegate")
