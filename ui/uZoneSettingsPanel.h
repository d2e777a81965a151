#pragma once

#include <QGroupBox>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TZoneHistory;
struct ZoneChange;
struct ZoneSettings;

// The zone settings that the leakage volumes use: the night-day factor of the days without
// pressures of their own, the unit cost of water with its currency, and the length of private
// service pipe (Lp) of the UARL. Apply (or Enter in a box) stores what changed as one undo
// step; the boxes show the zone's settings again after every change of them, Undo included.
class TZoneSettingsPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TZoneSettingsPanel(TZoneHistory& history, QWidget* parent = nullptr);

    // Shows the zone's settings in the boxes, dropping what was typed and not applied.
    void ShowSettings();
    // Reads every box and stores the settings when they differ from the zone's. A box that does
    // not read raises a ConversionError that names it, and nothing is stored.
    void ApplyBtnClick();

private:
    void zoneChanged(const ZoneChange& change);
    QLineEdit* addBox(QGridLayout* grid, int column, const QString& caption, const char* name,
                      const QString& field, const QString& unit, const QString& hint);
    ZoneSettings settingsOfBoxes() const;

    QLineEdit* NdfEdit = nullptr;
    QLineEdit* UnitCostEdit = nullptr;
    QLineEdit* CurrencyEdit = nullptr;
    QLineEdit* PrivatePipeEdit = nullptr;
    QLabel* UnitCostUnit = nullptr;
    QPushButton* ApplyBtn = nullptr;
    TZoneHistory& m_history;
};
