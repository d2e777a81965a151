#include "fmMeteredEditor.h"

TMeteredEditorFm::TMeteredEditorFm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MeteredEditorFm"));
    setWindowFlag(Qt::Window);
}
