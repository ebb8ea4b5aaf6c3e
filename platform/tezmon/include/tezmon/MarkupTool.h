#pragma once
// The pen of a markup: type, colour, width in viewport pixels and opacity in percent.
#include <QColor>

enum MarkupToolType { HighlightTool = 1, PenTool = 2, StrikeOutTool = 3, SquigglyTool = 4, UnderlineTool = 5 };

class MarkupTool
{
public:
    MarkupTool(int type, const QColor &color, int width, int opacity)
        : m_type(type), m_color(color), m_width(width), m_opacity(opacity)
    {
    }
    int type() const { return m_type; }
    const QColor &color() const { return m_color; }
    int width() const { return m_width; }
    int getOpacity() const { return m_opacity; }

private:
    int m_type;
    QColor m_color;
    int m_width;
    int m_opacity;
};
