#pragma once

#include <QWidget>

class TfrmZoneVariables : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmZoneVariables(QWidget* parent = nullptr);
};
