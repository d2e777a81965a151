#include "fmUnMeteredEditor.h"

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

TfrmUnMeteredEditor::TfrmUnMeteredEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUnMeteredEditor"));
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("Non-Domestic Night Use (UnMetered)"));
    buildWindow();
    setFixedSize(sizeHint().expandedTo(QSize(316, 113)));
}

void TfrmUnMeteredEditor::buildWindow()
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto* boxes = new QGridLayout(panel);
    Description = itemBox(QStringLiteral("Description"), 140);
    Number = itemBox(QStringLiteral("Number"), 60);
    Use = itemBox(QStringLiteral("Use"), 110);
    Total = itemBox(QStringLiteral("Total"), 100);
    Total->setReadOnly(true);
    Total->setFocusPolicy(Qt::NoFocus);
    Total->setCursor(Qt::ArrowCursor);
    QPalette shaded = Total->palette();
    shaded.setColor(QPalette::Base, shaded.color(QPalette::Window));
    Total->setPalette(shaded);
    const QStringList labels{QStringLiteral("Description"), QStringLiteral("Number"),
                             QStringLiteral("Unit Use (litres/hr)"),
                             QStringLiteral("Total Use (m³/hr)")};
    const QList<QLineEdit*> edits{Description, Number, Use, Total};
    for (int column = 0; column < edits.size(); ++column) {
        edits[column]->setAccessibleName(labels[column]);
        boxes->addWidget(new QLabel(labels[column]), 0, column);
        boxes->addWidget(edits[column], 1, column);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(SaveCancelStrip(SaveBtn, CancelBtn));

    connect(Number, &QLineEdit::textChanged, this, &TfrmUnMeteredEditor::UseChange);
    connect(Use, &QLineEdit::textChanged, this, &TfrmUnMeteredEditor::UseChange);
    connect(SaveBtn, &QPushButton::clicked, this, &TfrmUnMeteredEditor::SaveBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmUnMeteredEditor::CancelBtnClick);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TfrmUnMeteredEditor::CancelBtnClick);
}

void TfrmUnMeteredEditor::EditCurrentItem(bool cursorMoved)
{
    if (isVisible() && cursorMoved)
        FormShow();
    ShowForm(this);
}

void TfrmUnMeteredEditor::RefreshItem()
{
    if (isVisible() && TheZone().CurrentUnMetered)
        FormShow();
}

void TfrmUnMeteredEditor::showEvent(QShowEvent* event)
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

void TfrmUnMeteredEditor::FormShow()
{
    m_item = TheZone().CurrentUnMetered;
    Description->setText(m_item ? m_item->Description : QString());
    Number->setText(m_item ? QString::number(m_item->NumOff) : QString());
    Use->setText(m_item ? FixedText(3, m_item->Use) : QString());
    UseChange();
}

void TfrmUnMeteredEditor::UseChange()
{
    Total->setText(FixedText(3, FloatValue(Number->text()) * FloatValue(Use->text()) / 1000));
}

void TfrmUnMeteredEditor::SaveBtnClick()
{
    // Releasing an item nulls the cursor to it, and every move of the cursor to another item
    // reloads this editor, so the cursor still pointing at the loaded item proves it is alive.
    const auto place = m_item && TheZone().CurrentUnMetered == m_item
                           ? PlaceOf(static_cast<const UnmeteredRec*>(m_item))
                           : std::nullopt;
    if (!place) {
        Prompts::inform(this, ItemGoneMessage);
        hide();
        return;
    }
    // Both numbers are read before anything is stored.
    UnmeteredRec changed{Description->text(), WholeBoxValue(Number), RealBoxValue(Use)};
    DoZoneStep(new EditItemStep<UnmeteredRec>(*place, std::move(changed)));
    hide();
}

void TfrmUnMeteredEditor::CancelBtnClick()
{
    hide();
}
