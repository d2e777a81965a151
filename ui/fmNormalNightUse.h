#pragma once

#include <QWidget>

class TfrmNormalNightUse : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmNormalNightUse(QWidget* parent = nullptr);
    // Fills the dialog from the current record and the zone constants.
    void FormActivate() {}
};
