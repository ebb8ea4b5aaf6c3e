#pragma once
class QWidget;

// The reading application's handle on one open view. Not a QObject: views find theirs
// with QObjectUtil::findNonQObjectChild.
class AbstractController
{
public:
    virtual ~AbstractController();
    virtual QWidget *view() const = 0;
};
