#pragma once
#include <QLabel>

// The application's plain text label.
class RegularLabel : public QLabel
{
    Q_OBJECT
public:
    explicit RegularLabel(QWidget *parent = nullptr) : QLabel(parent) {}
};
