#pragma once

#include <QWidget>

class TfrmReport : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmReport(QWidget* parent = nullptr);
    // 0-based indices of the first and last record to report, both included.
    int Start = 0;
    int Finish = 0;
};
