#include "fmMeteredEditor.h"

#include "model/uValueText.h"
#include "uBoxValues.h"
#include "uDialogButtons.h"
#include "uForms.h"
#include "uPrompts.h"
#include "uUndoCommands.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString ItemGoneMessage =
    QStringLiteral("The use item being edited no longer exists. Nothing was saved.");

QLineEdit* itemBox(const QString& name, int width)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setFixedWidth(width);
    return box;
}

} // namespace

TMeteredEditorFm::TMeteredEditorFm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MeteredEditorFm"));
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("Non-Domestic Night Use (Metered)"));
    buildWindow();
    setFixedSize(sizeHint().expandedTo(QSize(267, 108)));
}

void TMeteredEditorFm::buildWindow()
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto* boxes = new QGridLayout(panel);
    Description = itemBox(QStringLiteral("Description"), 140);
    Use = itemBox(QStringLiteral("Use"), 110);
    Description->setAccessibleName(QStringLiteral("Description"));
    Use->setAccessibleName(QStringLiteral("Total Use (m³/hr)"));
    boxes->addWidget(new QLabel(Description->accessibleName()), 0, 0);
    boxes->addWidget(new QLabel(Use->accessibleName()), 0, 1);
    boxes->addWidget(Description, 1, 0);
    boxes->addWidget(Use, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(SaveCancelStrip(SaveBtn, CancelBtn));

    connect(SaveBtn, &QPushButton::clicked, this, &TMeteredEditorFm::SaveBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TMeteredEditorFm::CancelBtnClick);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TMeteredEditorFm::CancelBtnClick);
}

void TMeteredEditorFm::EditCurrentItem(bool cursorMoved)
{
    if (isVisible() && cursorMoved)
        FormShow();
    ShowForm(this);
}

void TMeteredEditorFm::RefreshItem()
{
    if (isVisible() && TheZone().CurrentMetered)
        FormShow();
}

void TMeteredEditorFm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_placed) {
        CentreOnMainWindow(this);
        m_placed = true;
    }
    CancelBtn->setFocus();
    FormShow();
}

void TMeteredEditorFm::FormShow()
{
    m_item = TheZone().CurrentMetered;
    Description->setText(m_item ? m_item->Description : QString());
    Use->setText(m_item ? FixedText(3, m_item->Use) : QString());
}

void TMeteredEditorFm::SaveBtnClick()
{
    // Releasing an item nulls the cursor to it, and every move of the cursor to another item
    // reloads this editor, so the cursor still pointing at the loaded item proves it is alive.
    const auto place = m_item && TheZone().CurrentMetered == m_item
                           ? PlaceOf(static_cast<const MeteredRec*>(m_item))
                           : std::nullopt;
    if (!place) {
        Prompts::inform(this, ItemGoneMessage);
        hide();
        return;
    }
    MeteredRec changed{Description->text(), RealBoxValue(Use)};
    DoZoneStep(new EditItemStep<MeteredRec>(*place, std::move(changed)));
    hide();
}

void TMeteredEditorFm::CancelBtnClick()
{
    hide();
}
