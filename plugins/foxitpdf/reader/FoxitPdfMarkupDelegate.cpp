#include "reader/FoxitPdfMarkupDelegate.h"

#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QPen>
#include <QSet>
#include <QUuid>

#include "tezmon/Device.h"
#include "tezmon/ReadingSettings.h"
#include "tezmon/SketchNote.h"

namespace {
enum Command { CubicBezier = 4, Line = 5, MoveTo = 6, PickTool = 7, MarkupDeleted = 9 };
}

MarkupPath::~MarkupPath() = default;

QList<QVariantMap> InkPath::serialize() const
{
    QList<QVariantMap> out;
    if (!m_item)
        return out;
    const QPainterPath path = m_item->path();
    if (path.isEmpty())
        return out;
    const QPen pen = m_item->pen();
    out.append({{QStringLiteral("command"), int(PickTool)},
                {QStringLiteral("markup.id"), id()},
                {QStringLiteral("markup_tool.type"), int(PenTool)},
                {QStringLiteral("markup_tool.color"), uint(pen.color().rgba())},
                {QStringLiteral("markup_tool.width"), pen.width()},
                {QStringLiteral("markup_tool.opacity"), pen.color().alphaF() * 100.0}});
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        QVariantMap map;
        map[QStringLiteral("command")] = e.isCurveTo() ? int(CubicBezier) : e.isLineTo() ? int(Line) : int(MoveTo);
        map[QStringLiteral("p.x")] = e.x;
        map[QStringLiteral("p.y")] = e.y;
        if (e.isCurveTo() && i < count - 2) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            map[QStringLiteral("p2.x")] = c2.x;
            map[QStringLiteral("p2.y")] = c2.y;
            map[QStringLiteral("p3.x")] = end.x;
            map[QStringLiteral("p3.y")] = end.y;
            i += 2;
        }
        out.append(map);
    }
    return out;
}

FoxitPdfMarkupDelegate::FoxitPdfMarkupDelegate() = default;
FoxitPdfMarkupDelegate::~FoxitPdfMarkupDelegate() = default;

bool FoxitPdfMarkupDelegate::isMarkupSupported(const Volume &)
{
    // No cloud previews in the stand-in: every local PDF takes markup.
    return true;
}

void FoxitPdfMarkupDelegate::setSketchNote(SketchNote *note)
{
    if (note)
        note->setUpdateOnClear(false);
    MarkupDelegate::setSketchNote(note);
}

void FoxitPdfMarkupDelegate::onMarkupAdded(QGraphicsPathItem *item)
{
    if (!item || m_paths.contains(item))
        return;
    const InkPath ink(QUuid::createUuid().toString(), item);
    m_paths.insert(item, ink);
    commitMarkupCommands(ink.serialize());
}

void FoxitPdfMarkupDelegate::onMarkupDeleted(const QGraphicsPathItem *item)
{
    if (!item || !m_paths.contains(item))
        return;
    const InkPath ink = m_paths.take(item);
    addMarkupDeletedCommand(ink.id());
}

void FoxitPdfMarkupDelegate::addMarkupDeletedCommand(const QString &id)
{
    commitMarkupCommands({{{QStringLiteral("command"), int(MarkupDeleted)}, {QStringLiteral("markup.id"), id}}});
}

void FoxitPdfMarkupDelegate::clearAnnotations()
{
    if (SketchNote *note = sketchNote())
        note->clear();
    m_paths.clear();
    m_textRects.clear();
}

void FoxitPdfMarkupDelegate::removeMarkupById(const QString &ids)
{
    SketchNote *note = sketchNote();
    if (!note)
        return;
    const QStringList parts = ids.split(QLatin1Char(','));
    const QSet<QString> wanted(parts.begin(), parts.end());
    QList<QGraphicsItem *> items;
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (wanted.contains(it.value().id()) && it.value().item()) {
            items.append(const_cast<QGraphicsPathItem *>(it.value().item()));
            it = m_paths.erase(it);
        } else {
            ++it;
        }
    }
    note->removeMarkups(items);
}

void FoxitPdfMarkupDelegate::commitCurrentMarkup(const QString &id, const MarkupTool &tool, QPainterPath &path)
{
    SketchNote *note = sketchNote();
    if (tool.type() == kNoTool || path.isEmpty() || !note)
        return;
    QGraphicsPathItem *item = note->addMarkup(path, tool.color(), tool.width(), isHighlight(tool));
    m_paths.insert(item, InkPath(id, item));
}

void FoxitPdfMarkupDelegate::parseAndSetAnnotations(const QList<QVariantMap> &annotations)
{
    QString id;
    QPainterPath path;
    MarkupTool tool(kNoTool, Qt::black, 0, 0);
    const bool dark = ReadingSettings(Device::getCurrentDevice()).getDarkMode();
    for (const QVariantMap &map : annotations) {
        const int command = map.value(QStringLiteral("command")).toInt();
        if (command != PickTool) {
            if (tool.type() != PenTool)
                continue;
            const QPointF p(map.value(QStringLiteral("p.x")).toInt(), map.value(QStringLiteral("p.y")).toInt());
            if (command == Line)
                path.lineTo(p);
            else
                path.moveTo(p);
            continue;
        }
        commitCurrentMarkup(id, tool, path);
        id = map.value(QStringLiteral("markup_tool.id")).toString();
        const int type = map.value(QStringLiteral("markup_tool.type")).toInt();
        QColor colour = QColor::fromRgb(QRgb(map.value(QStringLiteral("markup_tool.color")).toUInt()));
        if (dark && colour == QColor(Qt::black))
            colour = Qt::white;
        else if (!dark && colour == QColor(Qt::white))
            colour = Qt::black;
        const int opacity = map.value(QStringLiteral("markup_tool.opacity")).toInt();
        const int width = map.value(QStringLiteral("markup_tool.width")).toInt();
        path = QPainterPath();
        tool = MarkupTool(type, colour, width, opacity);
    }
    commitCurrentMarkup(id, tool, path);
    if (!m_paths.isEmpty() && sketchNote())
        sketchNote()->renderAllItems();
}
