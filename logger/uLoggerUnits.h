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

// The unit that `text` names, or nothing when it names none that Korvane knows. Spelling
// and case are forgiven (m³/h, M3_H, BAR), except that Ml/d needs its capital M: ml/d would
// be millilitres.
std::optional<LoggerUnit> LoggerUnitNamed(QStringView text);

// "l/s, m3/h, Ml/d" or "m, bar, kPa, psi", for messages.
QString KnownLoggerUnits(LoggerQuantity quantity);

// "flow" or "pressure".
QString QuantityName(LoggerQuantity quantity);
