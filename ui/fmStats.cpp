#include "fmStats.h"

TfrmStats::TfrmStats(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowFlag(Qt::Window);
}
