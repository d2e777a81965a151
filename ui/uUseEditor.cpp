/*
 * Implements the use editors. TUseEditor lays out the boxes and the Save and Cancel buttons and
 * follows the document's Changed signal. TUseItemEditor remembers which item the boxes came from.
 * Showing the window runs ShowStep, which loads the current item. Save first checks that the
 * cursor still points at the loaded item, then pushes one EditItemStep through the history and
 * hides the window.
 */
#include "ui/uUseEditor.h"

#include "ui/uDialogButtons.h"
#include "ui/uGuard.h"
#include "ui/uPrompts.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shown when Save finds the loaded item gone; the window hides all the same.
const QString ItemGoneMessage =
    QStringLiteral("The use item being edited no longer exists. Nothing was saved.");

} // namespace

TUseEditor::TUseEditor(TZoneHistory& history, QWidget* parent)
    : TWindowBase(parent, Qt::Dialog, FirstPlace::OnMainWindow), m_history(history)
{
    // Every document change goes through RefreshItem.
    connect(&history.Document(), &TZoneDocument::Changed, this, &TUseEditor::RefreshItem);
}

QLineEdit* TUseEditor::ItemBox(const QString& name, int width)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setFixedWidth(width);
    return box;
}

void TUseEditor::BuildWindow(const QList<QLineEdit*>& boxes, const QStringList& labels, QSize least)
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto* grid = new QGridLayout(panel);
    // `labels` is indexed by column, so it needs at least as many entries as `boxes`.
    for (int column = 0; column < boxes.size(); ++column) {
        boxes[column]->setAccessibleName(labels[column]);
        grid->addWidget(new QLabel(labels[column]), 0, column);
        grid->addWidget(boxes[column], 1, column);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(SaveCancelStrip(SaveBtn, CancelBtn));
    connect(SaveBtn, &QPushButton::clicked, this, Guard(this, &TUseEditor::SaveBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &TUseEditor::CancelBtnClick);
    // The fixed size is the layout's preferred size, grown to `least` in whichever dimension is
    // smaller.
    setFixedSize(sizeHint().expandedTo(least));
}

void TUseEditor::EditCurrentItem(bool cursorMoved)
{
    // A hidden editor is loaded by ShowStep when ShowForm shows it, so only a visible one loads
    // here.
    if (isVisible() && cursorMoved)
        LoadItem();
    ShowForm(this);
}

void TUseEditor::RefreshItem()
{
    if (isVisible() && CursorSet() && !ShowsCurrentItem())
        LoadItem();
}

void TUseEditor::ShowStep()
{
    // Focus goes to Cancel on each show, before the boxes are filled.
    CancelBtn->setFocus();
    LoadItem();
}

void TUseEditor::SaveBtnClick()
{
    if (!StoreItem())
        Prompts::inform(this, ItemGoneMessage);
    hide();
}

void TUseEditor::CancelBtnClick()
{
    hide();
}

template <class Item>
bool TUseItemEditor<Item>::CursorSet() const
{
    return m_history.Document().template CurrentItem<Item>();
}

template <class Item>
bool TUseItemEditor<Item>::ShowsCurrentItem() const
{
    const Item* current = m_history.Document().template CurrentItem<Item>();
    // Comparing the item's contents with the copy in m_loaded catches an undo or redo that changed
    // the item in place without moving the cursor.
    return current && current == m_item && SameItem(*current, m_loaded);
}

template <class Item>
void TUseItemEditor<Item>::LoadItem()
{
    m_item = m_history.Document().template CurrentItem<Item>();
    // A copy is kept, because the pointer alone cannot reveal later changes to the item.
    m_loaded = m_item ? *m_item : Item{};
    ShowItem(m_item);
}

// Releasing an item nulls the cursor to it, and every move of the cursor to another item
// reloads the editor, so the cursor still pointing at the loaded item proves it is alive.
template <class Item>
bool TUseItemEditor<Item>::StoreItem()
{
    TZoneDocument& document = m_history.Document();
    const auto place = m_item && document.template CurrentItem<Item>() == m_item
                           ? document.PlaceOf(m_item)
                           : std::nullopt;
    if (!place)
        return false;
    // ReadItem runs before Do is reached, so a box that throws leaves the history untouched.
    m_history.Do(new EditItemStep<Item>(document, *place, ReadItem()));
    return true;
}

// Instantiations matching the header's extern declarations for the two item kinds.
template class TUseItemEditor<UnmeteredRec>;
template class TUseItemEditor<MeteredRec>;
