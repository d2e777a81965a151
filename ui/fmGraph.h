#pragma once

#include <QWidget>

class TfrmGraph : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmGraph(QWidget* parent = nullptr);
};
