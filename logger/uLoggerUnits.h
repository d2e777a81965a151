#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The units of logger channels. Flows are converted to m³/h, pressures to metres of head.
enum class LoggerQuantity { Flow, Pressure };

struct LoggerUnit
{
    LoggerQuantity quantity = LoggerQuantity::Flow;
    double toBase = 1; // m³/h or metres per unit
    QString name;      // the usual spelling: l/s, m3/h, Ml/d, m, bar, kPa, psi
};

// The unit that `text` names, or nothing when it names none that Korvane knows. Units match
// in any case (M3/HR, L/S, BAR, PSI), except where the case changes the meaning: a leading M
// is mega and m milli, so Ml/d, MLD, MGD and MIGD need their capital M (ml/d would be
// millilitres) and mbar its small m (Mbar would be megabar).
std::optional<LoggerUnit> LoggerUnitNamed(QStringView text);

// "l/s, l/min, ..." or "m, bar, ...": every unit of the quantity, for messages and lists.
QString KnownLoggerUnits(LoggerQuantity quantity);

// "flow" or "pressure".
QString QuantityName(LoggerQuantity quantity);

// "'furlongs', which is not a known flow unit (known units: l/s, ...)", for messages.
QString UnknownUnitText(const QString& unitText, LoggerQuantity quantity);
