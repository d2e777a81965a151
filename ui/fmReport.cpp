#include "fmReport.h"

TfrmReport::TfrmReport(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowFlag(Qt::Window);
}
