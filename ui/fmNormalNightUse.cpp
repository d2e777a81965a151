#include "fmNormalNightUse.h"

TfrmNormalNightUse::TfrmNormalNightUse(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmNormalNightUse"));
    setWindowFlag(Qt::Window);
}
