#pragma once

#include "model/uZoneDocument.h"
#include "ui/uWindowBase.h"

#include <QStringList>

class QGridLayout;
class QLineEdit;
class QPushButton;
class TZoneHistory;

// The editor of one non-domestic use item, the one the zone's cursor of its list points at:
// what the metered and the unmetered editor share. It loads the item when it is shown; a Save
// stores its boxes into the item as one undo step and hides it.
class TUseEditor : public TWindowBase
{
    Q_OBJECT

public:
    // Shows the editor for the current item. A hidden editor loads the item as it becomes
    // visible; a visible one reloads only when `cursorMoved` says the cursor was pointed at
    // another item since it loaded, so bringing it to the front keeps its unsaved edits.
    void EditCurrentItem(bool cursorMoved);
    // After a change of the zone: an open editor shows the item under the cursor again when the
    // cursor moved or the item changed, unless no item is current any more.
    void RefreshItem();

protected:
    TUseEditor(TZoneHistory& history, QWidget* parent);

    // Lays the boxes out in a row under their labels, which name them to a screen reader too,
    // with the Save and Cancel buttons below; the window is at least `least` in size.
    void BuildWindow(const QList<QLineEdit*>& boxes, const QStringList& labels, QSize least);
    static QLineEdit* ItemBox(const QString& name, int width);

    // The item kind's side: whether the cursor points at the item loaded (and it is unchanged),
    // loading the boxes from the cursor's item (empty without one), and storing them.
    virtual bool CursorSet() const = 0;
    virtual bool ShowsCurrentItem() const = 0;
    virtual void LoadItem() = 0;
    // False when the item loaded is gone; may throw when a box does not convert.
    virtual bool StoreItem() = 0;

    void ShowStep() override;
    void EscapeStep() override { CancelBtnClick(); }

    TZoneHistory& m_history;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void SaveBtnClick();
    void CancelBtnClick();
};

// The item kind's side of a use editor, for `Item` (UnmeteredRec or MeteredRec).
template <class Item>
class TUseItemEditor : public TUseEditor
{
protected:
    using TUseEditor::TUseEditor;

    // Shows `item` in the boxes; empty boxes for null.
    virtual void ShowItem(const Item* item) = 0;
    // The item as the boxes give it; every box is read before anything is stored.
    virtual Item ReadItem() const = 0;

    bool CursorSet() const override;
    bool ShowsCurrentItem() const override;
    void LoadItem() override;
    bool StoreItem() override;

private:
    // The item the boxes were loaded from. Only compared with the cursor, never followed,
    // until the cursor proves it is still alive.
    const Item* m_item = nullptr;
    Item m_loaded;
};

extern template class TUseItemEditor<UnmeteredRec>;
extern template class TUseItemEditor<MeteredRec>;
