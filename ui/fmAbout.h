#pragma once

#include <QWidget>

class TfrmAbout : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};
