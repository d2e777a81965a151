/*
 * Builds the shared Save/Cancel button strip and the shaded, read-only look of boxes that show
 * derived values.
 */
#include "ui/uDialogButtons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

QWidget* SaveCancelStrip(QPushButton*& save, QPushButton*& cancel)
{
    // The strip has no parent until the caller's layout takes it; adding the buttons to its layout
    // makes them the strip's children.
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    save = new QPushButton(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("SaveBtn"));
    cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // The stretch before the buttons pushes them to the right edge.
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);
    return strip;
}

void ShowAsDerived(QLineEdit* box)
{
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette shaded = box->palette();
    // Painting the box's Base with the Window colour makes it look like the dialog background.
    shaded.setColor(QPalette::Base, shaded.color(QPalette::Window));
    box->setPalette(shaded);
}
