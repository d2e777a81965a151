/*
 * Maps the text of a unit to its quantity and to the factor that turns its readings into the base
 * unit, which is m³/h for flow and metres of head for pressure. It also builds the messages that
 * list the known units. One table of spellings drives both: LoggerUnitNamed takes the first entry
 * that matches, and KnownLoggerUnits walks the same table, so the table's order is the order in
 * which units are listed.
 */
#include "logger/uLoggerUnits.h"

#include <QStringList>

#include <array>

namespace {

// One accepted spelling of a unit. Several spellings share one name, and that name is the one
// returned and listed.
struct Spelling
{
    const char16_t* text;
    LoggerQuantity quantity;
    // A reading in this unit times toBase gives the base unit. For l/s that is 0.001 × 3600 = 3.6
    // m³/h per l/s.
    double toBase;
    const char* name;
    // The first letter's case is part of the unit: M (mega) against m (milli) in Ml/d, MGD
    // and MIGD; m (milli) against M (mega) in mbar.
    bool prefixCase = false;
};

// One bar is 10.19716 m of water; one psi is 6.894757293168 kPa by definition. A US gallon
// is 3.785411784 l, an imperial gallon 4.54609 l and a foot 0.3048 m, all by definition.
constexpr double MetresPerBar = 10.19716;
// A bar is 100 kPa, so 1 kPa is 0.1019716 m of head, and 1 psi comes to about 0.70307 m.
constexpr double MetresPerKPa = MetresPerBar / 100;
constexpr double MetresPerPsi = 6.894757293168 * MetresPerKPa;
constexpr double MetresPerFoot = 0.3048;
constexpr double CubicMetresPerLitre = 0.001;
constexpr double UsGallon = 3.785411784 * CubicMetresPerLitre;
constexpr double ImperialGallon = 4.54609 * CubicMetresPerLitre;
constexpr double CubicFoot = MetresPerFoot * MetresPerFoot * MetresPerFoot;

// These factors turn a rate per second, minute or day into a rate per hour. 1 m³/d is 1/24 m³/h,
// so 1 Ml/d is 1000/24 ≈ 41.667 m³/h.
constexpr double PerSecond = 3600;
constexpr double PerMinute = 60;
constexpr double PerDay = 1.0 / 24;

using Q = LoggerQuantity;

// Only the first entry whose text matches is used. In KnownLoggerUnits, names appear in the order
// they first occur here.
constexpr std::array spellings = {
    Spelling{u"l/s", Q::Flow, CubicMetresPerLitre* PerSecond, "l/s"},
    Spelling{u"l/sec", Q::Flow, CubicMetresPerLitre* PerSecond, "l/s"},
    Spelling{u"l/min", Q::Flow, CubicMetresPerLitre* PerMinute, "l/min"},
    Spelling{u"l/h", Q::Flow, CubicMetresPerLitre, "l/h"},
    Spelling{u"l/hr", Q::Flow, CubicMetresPerLitre, "l/h"},
    Spelling{u"m3/h", Q::Flow, 1, "m3/h"},
    Spelling{u"m\u00b3/h", Q::Flow, 1, "m3/h"},
    Spelling{u"m3/hr", Q::Flow, 1, "m3/h"},
    Spelling{u"m\u00b3/hr", Q::Flow, 1, "m3/h"},
    Spelling{u"m3_h", Q::Flow, 1, "m3/h"},
    Spelling{u"m3/d", Q::Flow, PerDay, "m3/d"},
    Spelling{u"m\u00b3/d", Q::Flow, PerDay, "m3/d"},
    Spelling{u"m3/day", Q::Flow, PerDay, "m3/d"},
    Spelling{u"Ml/d", Q::Flow, 1000 * PerDay, "Ml/d", true},
    Spelling{u"MLD", Q::Flow, 1000 * PerDay, "Ml/d", true},
    Spelling{u"gpm", Q::Flow, UsGallon* PerMinute, "gpm"},
    Spelling{u"usgpm", Q::Flow, UsGallon* PerMinute, "gpm"},
    Spelling{u"MGD", Q::Flow, 1e6 * UsGallon* PerDay, "MGD", true},
    Spelling{u"igpm", Q::Flow, ImperialGallon* PerMinute, "igpm"},
    Spelling{u"MIGD", Q::Flow, 1e6 * ImperialGallon* PerDay, "MIGD", true},
    Spelling{u"ft3/s", Q::Flow, CubicFoot* PerSecond, "ft3/s"},
    Spelling{u"ft\u00b3/s", Q::Flow, CubicFoot* PerSecond, "ft3/s"},
    Spelling{u"cfs", Q::Flow, CubicFoot* PerSecond, "ft3/s"},
    Spelling{u"m", Q::Pressure, 1, "m"},
    Spelling{u"mH2O", Q::Pressure, 1, "m"},
    Spelling{u"mwc", Q::Pressure, 1, "m"},
    Spelling{u"bar", Q::Pressure, MetresPerBar, "bar"},
    Spelling{u"mbar", Q::Pressure, MetresPerBar / 1000, "mbar", true},
    Spelling{u"kPa", Q::Pressure, MetresPerKPa, "kPa"},
    Spelling{u"psi", Q::Pressure, MetresPerPsi, "psi"},
    Spelling{u"ft", Q::Pressure, MetresPerFoot, "ft"},
    Spelling{u"ftH2O", Q::Pressure, MetresPerFoot, "ft"},
};

// Texts are compared ignoring case; a prefixCase entry also needs the exact first character.
// "ml/d" equals "Ml/d" ignoring case but starts with m, so it is rejected, and no other entry
// matches it. "MBAR" fails mbar in the same way.
bool matches(const Spelling& spelling, QStringView text)
{
    const QStringView known(spelling.text);
    if (text.compare(known, Qt::CaseInsensitive) != 0)
        return false;
    return !spelling.prefixCase || text.front() == known.front();
}

} // namespace

std::optional<LoggerUnit> LoggerUnitNamed(QStringView text)
{
    // Surrounding whitespace is ignored, so " bar " names bar. Blank text returns nothing before
    // the table is searched.
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const Spelling& spelling : spellings) {
        if (matches(spelling, trimmed))
            return LoggerUnit{spelling.quantity, spelling.toBase,
                              QString::fromLatin1(spelling.name)};
    }
    return std::nullopt;
}

QString KnownLoggerUnits(LoggerQuantity quantity)
{
    QStringList names;
    for (const Spelling& spelling : spellings) {
        // Repeated names are dropped, so flow gives "l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD,
        // igpm, MIGD, ft3/s".
        const QString name = QString::fromLatin1(spelling.name);
        if (spelling.quantity == quantity && !names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral(", "));
}

QString QuantityName(LoggerQuantity quantity)
{
    // Any quantity other than Flow is named pressure.
    return quantity == LoggerQuantity::Flow ? QStringLiteral("flow") : QStringLiteral("pressure");
}

QString UnknownUnitText(const QString& unitText, LoggerQuantity quantity)
{
    // unitText is quoted exactly as given, untrimmed.
    return QStringLiteral("'%1', which is not a known %2 unit (known units: %3)")
        .arg(unitText, QuantityName(quantity), KnownLoggerUnits(quantity));
}
