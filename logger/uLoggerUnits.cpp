#include "logger/uLoggerUnits.h"

#include <array>

namespace {

struct Spelling
{
    const char16_t* text;
    LoggerQuantity quantity;
    double toBase;
    const char* name;
};

// One bar is 10.19716 m of water; one psi is 6.894757293168 kPa by definition.
constexpr double MetresPerBar = 10.19716;
constexpr double MetresPerKPa = MetresPerBar / 100;
constexpr double MetresPerPsi = 6.894757293168 * MetresPerKPa;
constexpr double CubicMetresPerHourPerLitrePerSecond = 3.6;
constexpr double CubicMetresPerHourPerMegalitrePerDay = 1000.0 / 24;

constexpr std::array spellings = {
    Spelling{u"l/s", LoggerQuantity::Flow, CubicMetresPerHourPerLitrePerSecond, "l/s"},
    Spelling{u"m3/h", LoggerQuantity::Flow, 1, "m3/h"},
    Spelling{u"m\u00b3/h", LoggerQuantity::Flow, 1, "m3/h"},
    Spelling{u"m3_h", LoggerQuantity::Flow, 1, "m3/h"},
    Spelling{u"Ml/d", LoggerQuantity::Flow, CubicMetresPerHourPerMegalitrePerDay, "Ml/d"},
    Spelling{u"m", LoggerQuantity::Pressure, 1, "m"},
    Spelling{u"bar", LoggerQuantity::Pressure, MetresPerBar, "bar"},
    Spelling{u"kPa", LoggerQuantity::Pressure, MetresPerKPa, "kPa"},
    Spelling{u"psi", LoggerQuantity::Pressure, MetresPerPsi, "psi"},
};

} // namespace

std::optional<LoggerUnit> LoggerUnitNamed(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    for (const Spelling& spelling : spellings) {
        const QStringView known(spelling.text);
        if (trimmed.compare(known, Qt::CaseInsensitive) != 0)
            continue;
        if (known.startsWith(u'M') && !trimmed.startsWith(u'M'))
            continue;
        return LoggerUnit{spelling.quantity, spelling.toBase, QString::fromLatin1(spelling.name)};
    }
    return std::nullopt;
}

QString KnownLoggerUnits(LoggerQuantity quantity)
{
    return quantity == LoggerQuantity::Flow ? QStringLiteral("l/s, m3/h, Ml/d")
                                            : QStringLiteral("m, bar, kPa, psi");
}

QString QuantityName(LoggerQuantity quantity)
{
    return quantity == LoggerQuantity::Flow ? QStringLiteral("flow") : QStringLiteral("pressure");
}
