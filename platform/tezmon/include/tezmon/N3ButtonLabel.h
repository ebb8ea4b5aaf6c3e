#pragma once
#include "tezmon/TouchLabel.h"

// The application's text button: a tappable label with a frame.
class N3ButtonLabel : public TouchLabel
{
    Q_OBJECT
public:
    explicit N3ButtonLabel(QWidget *parent = nullptr);
};
