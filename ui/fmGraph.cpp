#include "fmGraph.h"

TfrmGraph::TfrmGraph(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowFlag(Qt::Window);
}
