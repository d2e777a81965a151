#pragma once

#include "ui/uWindowBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TZoneHistory;

// Edits what makes up the normal night use of the current record: the domestic use and the
// record's two lists of non-domestic uses, which it edits item by item through the use-item
// editors. Filled on every activation, and whenever the zone changes while it is open.
class TfrmNormalNightUse : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmNormalNightUse(TZoneHistory& history, QWidget* parent = nullptr);
    // Fills the dialog from the current record and the zone constants.
    void FormActivate();

signals:
    // The user wants the current unmetered or metered item edited; `cursorMoved` when the
    // cursor was pointed at another item on the way.
    void EditUnMeteredItem(bool cursorMoved);
    void EditMeteredItem(bool cursorMoved);

protected:
    void ShowStep() override;
    void ActivateStep() override { FormActivate(); }
    void EscapeStep() override { CancelBtnClick(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildGeneralGroup();
    QWidget* buildDomesticGroup();
    QWidget* buildUnmeteredGroup();
    QWidget* buildMeteredGroup();
    QWidget* buildTotalStrip();
    QWidget* buildButtonStrip();
    QTableWidget* buildGrid(const QString& name, const QList<int>& widths);
    void FormCreate();

    void fillUnmeteredGrid();
    void fillMeteredGrid();
    void DomesticEditChange();
    void CalculateTotal();

    void UnmeteredGridMouseDown(const QPoint& pos, bool onHeading);
    void MeteredGridMouseDown(const QPoint& pos, bool onHeading);
    bool UnmeteredGridKeyDown(int key);
    bool MeteredGridKeyDown(int key);
    template <class Item>
    void editItem(QTableWidget* grid, int row, int column);
    template <class Item>
    bool gridKeyDown(QTableWidget* grid, int key);
    bool hasRecord();

    void SaveBtnClick();
    void CancelBtnClick();

    QLabel* ZoneLabel = nullptr;
    QLabel* RefLabel = nullptr;
    QLineEdit* Pop = nullptr;
    QLineEdit* Active = nullptr;
    QLineEdit* UnitUse = nullptr;
    QLabel* DomNU = nullptr;
    QTableWidget* UnmeteredGrid = nullptr;
    QLabel* NonDomNUUnMet = nullptr;
    QTableWidget* MeteredGrid = nullptr;
    QLabel* NonDomNUMet = nullptr;
    QLabel* TotalNightUse = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TZoneHistory& m_history;
};
