#pragma once

#include <QWidget>

class TMeteredEditorFm : public QWidget
{
    Q_OBJECT

public:
    explicit TMeteredEditorFm(QWidget* parent = nullptr);
};
