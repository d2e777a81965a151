#pragma once

#include <QWidget>

class TfrmBackgroundLosses : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmBackgroundLosses(QWidget* parent = nullptr);
};
