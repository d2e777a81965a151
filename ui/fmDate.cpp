#include "fmDate.h"

TDateFm::TDateFm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DateFm"));
    setWindowFlag(Qt::Window);
}
