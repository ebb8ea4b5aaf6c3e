#include "tezmon/MarkupDelegate.h"

#include <QGraphicsPathItem>
#include <QObject>

#include "tezmon/SketchNote.h"

MarkupDelegate::MarkupDelegate() = default;

MarkupDelegate::~MarkupDelegate()
{
    QObject::disconnect(m_added);
    QObject::disconnect(m_deleted);
}

void MarkupDelegate::setSketchNote(SketchNote *note)
{
    QObject::disconnect(m_added);
    QObject::disconnect(m_deleted);
    m_note = note;
    if (!note)
        return;
    m_added = QObject::connect(note, &SketchNote::markupAdded, [this](QGraphicsPathItem *item) { onMarkupAdded(item); });
    m_deleted = QObject::connect(note, &SketchNote::markupDeleted,
                                 [this](const QGraphicsPathItem *item) { onMarkupDeleted(item); });
}

void MarkupDelegate::setSketchTransform(const QTransform &transform, QWidget *)
{
    m_transform = transform;
}
