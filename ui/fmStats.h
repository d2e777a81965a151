#pragma once

#include <QWidget>

class TfrmStats : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmStats(QWidget* parent = nullptr);
};
