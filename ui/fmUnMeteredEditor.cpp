#include "fmUnMeteredEditor.h"

TfrmUnMeteredEditor::TfrmUnMeteredEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUnMeteredEditor"));
    setWindowFlag(Qt::Window);
}
