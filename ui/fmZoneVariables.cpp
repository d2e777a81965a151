#include "fmZoneVariables.h"

TfrmZoneVariables::TfrmZoneVariables(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmZoneVariables"));
    setWindowFlag(Qt::Window);
}
