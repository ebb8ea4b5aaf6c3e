#pragma once
// What a reading view does with ink markup: the application's sketch note draws the
// strokes, the delegate stores them with the book. The stand-in wires the note's
// markupAdded/markupDeleted signals to the delegate's handlers.
#include <QList>
#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <QVector>

#include <functional>

#include "tezmon/Content.h"

class QGraphicsPathItem;
class QWidget;
class SketchNote;

class MarkupDelegate
{
public:
    MarkupDelegate();
    virtual void loadMarkup() = 0;
    virtual void removeMarkup(const Bookmark &bookmark) = 0;
    virtual bool canShowMarkup(const QString &id) = 0;
    virtual void removeAllMarkup() = 0;
    virtual bool isMarkupSupported(const Volume &volume) = 0;
    virtual bool isBracketShown(const QString &id) = 0;
    virtual bool isMarkupHighlightEnabled() = 0;
    virtual bool supportsFingerprinting() const = 0;
    virtual bool supportsPressureToWidth() const = 0;
    virtual bool supportsSvg() const = 0;
    virtual void forEachLineInSelection(const std::function<void(const QString &)> &function) = 0;
    virtual void saveCurrentSettings() = 0;
    virtual QVector<QRect> getTextRects() = 0;
    virtual void setSketchNote(SketchNote *note);
    virtual bool isDocumentModified() = 0;
    virtual void onMarkupAdded(QGraphicsPathItem *item) = 0;
    virtual void onMarkupDeleted(const QGraphicsPathItem *item) = 0;
    virtual void commitMarkupCommands(const QList<QVariantMap> &commands) = 0;

    SketchNote *sketchNote() const { return m_note; }
    void setSketchTransform(const QTransform &transform, QWidget *widget);
    QTransform sketchTransform() const { return m_transform; }

protected:
    ~MarkupDelegate();

private:
    SketchNote *m_note = nullptr;
    QMetaObject::Connection m_added;
    QMetaObject::Connection m_deleted;
    QTransform m_transform;
};
