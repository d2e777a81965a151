#pragma once

#include <QWidget>

class TfrmUnMeteredEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmUnMeteredEditor(QWidget* parent = nullptr);
};
