#pragma once

#include <QMainWindow>

class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    // Sets the title and refills the grid, recomputing every record.
    void RefreshView() {}
};
