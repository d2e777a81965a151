#include "fmAbout.h"

TfrmAbout::TfrmAbout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlag(Qt::Window);
}
