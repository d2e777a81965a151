#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Edits what makes up the normal night use of the current record: the domestic use and the
// record's two lists of non-domestic uses, which it edits item by item through the use-item
// editors.
class TfrmNormalNightUse : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmNormalNightUse(QWidget* parent = nullptr);
    // Fills the dialog from the current record and the zone constants.
    void FormActivate();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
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
    bool m_placed = false;
};
