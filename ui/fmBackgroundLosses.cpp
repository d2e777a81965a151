#include "fmBackgroundLosses.h"

TfrmBackgroundLosses::TfrmBackgroundLosses(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBackgroundLosses"));
    setWindowFlag(Qt::Window);
}
