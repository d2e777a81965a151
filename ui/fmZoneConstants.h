#pragma once

#include <QWidget>

class TfrmZoneConstants : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmZoneConstants(QWidget* parent = nullptr);
};
