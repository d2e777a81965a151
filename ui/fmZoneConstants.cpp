#include "fmZoneConstants.h"

TfrmZoneConstants::TfrmZoneConstants(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmZoneConstants"));
    setWindowFlag(Qt::Window);
}
