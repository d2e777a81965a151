#pragma once

#include <QWidget>

class TDateFm : public QWidget
{
    Q_OBJECT

public:
    explicit TDateFm(QWidget* parent = nullptr);
};
