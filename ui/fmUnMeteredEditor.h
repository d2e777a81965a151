#pragma once

#include "model/uGlobals.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

// Edits one unmetered non-domestic use item, the one CurrentUnMetered points at.
class TfrmUnMeteredEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmUnMeteredEditor(QWidget* parent = nullptr);
    // Shows the editor for the item under CurrentUnMetered. A hidden editor loads the item as it
    // becomes visible; a visible one reloads only when `cursorMoved` says the cursor was pointed
    // at another item since it loaded, so bringing it to the front keeps its unsaved edits.
    void EditCurrentItem(bool cursorMoved);
    // After an undo or redo: an open editor shows the item under the cursor again, unless no
    // item is current any more.
    void RefreshItem();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void FormShow();
    void UseChange();
    void SaveBtnClick();
    void CancelBtnClick();

    QLineEdit* Description = nullptr;
    QLineEdit* Number = nullptr;
    QLineEdit* Use = nullptr;
    QLineEdit* Total = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    // The item the boxes were loaded from. Only compared with the cursor, never followed,
    // until the cursor proves it is still alive.
    UnMeteredPointer m_item = nullptr;
    bool m_placed = false;
};
