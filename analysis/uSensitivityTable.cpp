// The variable table of the sensitivity analysis: row labels, cell texts, the window's default
// ranges for a record, and the random generator.

#include "analysis/uSensitivity.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <chrono>
#include <cmath>

namespace {

// Each row's label and the number of decimals its default range texts carry.
struct RowFormat
{
    const char* label;
    int decimals;
};

// Indexed by row - 1 in the same order as rowSources and rangeValues, so a row added here must
// take the same place in both.
constexpr std::array<RowFormat, SensitivityRowCount> rowFormats = {{
    {"Mains Loss Coeff.", 1},
    {"Conn. Loss Coeff.", 1},
    {"Prop. Loss Coeff.", 1},
    {"Background PCF", 1},
    {"Burst PCF", 2},
    {"Population", 0},
    {"% Pop. Active", 1},
    {"Unit Night Use", 1},
    {"Unit ESPB", 2},
    {"AZNP", 1},
    {"Measured Min NF", 1},
    {"Mains Length", 2},
    {"No. Connections", 0},
    {"No. Properties", 0},
    {"Unmetered Use", 2},
    {"Metered Use", 2},
}};

// Default Min and Max lie 20 % either side of the best estimate: a value of 50 at one decimal
// gives "40.0", "50.0" and "60.0".
constexpr double spread = 0.2;

std::size_t rowIndex(int row)
{
    // Rows are 1-based. Row 0 wraps to the largest size_t, so every .at() lookup through this
    // throws std::out_of_range.
    return static_cast<std::size_t>(row - 1);
}

std::size_t columnIndex(int column)
{
    return static_cast<std::size_t>(column - ColumnMin);
}

// True as soon as a digit comes before any 'e' or 'E': "1e5" passes, while "e5", ".e3", "inf" and
// "" are rejected before parsing.
bool hasDigitBeforeExponent(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'e' || c == u'E')
            return false;
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

} // namespace

QString SensitivityRowLabel(int row)
{
    return QString::fromLatin1(rowFormats.at(rowIndex(row)).label);
}

QString SensitivityColumnHeading(int column)
{
    // Indexed by the column number itself, so column 0 is the label heading and only 0 to 3 are
    // valid.
    static const std::array<const char*, 4> headings = {"Variables", "Min", "Best Est.", "Max"};
    return QString::fromLatin1(headings.at(static_cast<std::size_t>(column)));
}

QString FloatErrorMessage(const QString& text)
{
    // Quotes the text exactly as typed, surrounding spaces included.
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

QString RangePlaceText(int row, int column)
{
    const QString label = SensitivityRowLabel(row);
    // Column 0 names only the row ("Population"); other columns add the heading ("Population,
    // Max").
    return column == 0 ? label : label + QStringLiteral(", ") + SensitivityColumnHeading(column);
}

// The message carries the place and the fault, while RangePlace keeps row, column and fault apart
// for the caller.
CellConversionError::CellConversionError(int row, int column, const QString& fault)
    : ConversionError(RangePlaceText(row, column) + QStringLiteral(": ") + fault), RangePlace{
                                                                                       row, column,
                                                                                       fault}
{}

// An overflow concerns the whole row, so the place uses column 0.
RangeOverflowError::RangeOverflowError(int row, const QString& fault)
    : AnalysisError(RangePlaceText(row, 0) + QStringLiteral(": ") + fault), RangePlace{row, 0,
                                                                                       fault}
{}

double CellValue(const QString& text)
{
    // The text is trimmed before checking, but an error message quotes the untrimmed text.
    const QStringView number = QStringView(text).trimmed();
    double value = 0;
    if (!hasDigitBeforeExponent(number) || !TryFloatValue(number, value))
        throw ConversionError(FloatErrorMessage(text));
    return value;
}

double UnmeteredTotal(const ZoneRec& record)
{
    double total = 0;
    for (const auto& item : record.UnMetered)
        total = item.Use / 1000 * item.NumOff + total;
    return total;
}

double MeteredTotal(const ZoneRec& record)
{
    double total = 0;
    for (const auto& item : record.Metered)
        total = total + item.Use;
    return total;
}

namespace {

// What each row's default range is made from, named as in the zone data file.
constexpr std::array<const char*, SensitivityRowCount> rowSources = {
    "the zone constant MainsLosses",      "the zone constant ConnectionLosses",
    "the zone constant PropertyLosses",   "the zone constant BackgroundPCF",
    "the zone constant BurstPCF",         "the record's Population",
    "the zone constant ActivePopulation", "the zone constant UnitNightUse",
    "the zone constant UnitESPB",         "the record's AZNP",
    "the record's MeasuredMinNF",         "the record's MainsLength",
    "the record's NumConnections",        "the record's NumProperties",
    "the record's unmetered use total",   "the record's metered use total"};

std::array<double, SensitivityRowCount> rangeValues(const ZoneRec& record,
                                                    const ZoneConstants& constants)
{
    return {{constants.MainsLosses, constants.ConnectionLosses, constants.PropertyLosses,
             constants.BackgroundPCF, constants.BurstPCF, double(record.Population),
             constants.ActivePopulation, constants.UnitNightUse, constants.UnitESPB, record.AZNP,
             record.MeasuredMinNF, record.MainsLength, double(record.NumConnections),
             double(record.NumProperties), UnmeteredTotal(record), MeteredTotal(record)}};
}

} // namespace

// Builds one row of texts per row of the table, each carrying its label and the Min, Best and Max
// texts at that row's decimals.
RangeTable DefaultRangeTexts(const ZoneRec& record, const ZoneConstants& constants)
{
    const std::array<double, SensitivityRowCount> values = rangeValues(record, constants);
    RangeTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int decimals = rowFormats[i].decimals;
        const double v = values[i];
        table[i] = {QString::fromLatin1(rowFormats[i].label), FixedText(decimals, (1 - spread) * v),
                    FixedText(decimals, v), FixedText(decimals, (1 + spread) * v)};
    }
    return table;
}

QString DefaultRangeOverflow(const ZoneRec& record, const ZoneConstants& constants)
{
    const std::array<double, SensitivityRowCount> values = rangeValues(record, constants);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // Both scaled ends must be finite: a value near the largest double becomes infinite once
        // multiplied by 1.2.
        if (std::isfinite((1 - spread) * v) && std::isfinite((1 + spread) * v))
            continue;
        // Only the first overflowing row is reported; an empty string means every row fits.
        return QStringLiteral("The default range of %1 overflows: %2 (%3) is too large")
            .arg(QString::fromLatin1(rowFormats[i].label), QString::fromLatin1(rowSources[i]),
                 QString::number(v, 'g', 6));
    }
    return QString();
}

TextVariableTable::TextVariableTable(const RangeTable& ranges)
{
    // The labels in `ranges` are not stored; only the three value columns are.
    for (int row = 1; row <= SensitivityRowCount; ++row) {
        const RangeTexts& texts = ranges[rowIndex(row)];
        SetText(row, ColumnMin, texts.Min);
        SetText(row, ColumnBest, texts.Best);
        SetText(row, ColumnMax, texts.Max);
    }
}

void TextVariableTable::SetText(int row, int column, const QString& text)
{
    // Both lookups use .at(), so a row or column out of range throws instead of writing.
    m_texts.at(rowIndex(row)).at(columnIndex(column)) = text;
}

const QString& TextVariableTable::Text(int row, int column) const
{
    return m_texts.at(rowIndex(row)).at(columnIndex(column));
}

double TextVariableTable::Cell(int row, int column) const
{
    // Parses the stored text on every call and throws ConversionError when it does not read.
    return CellValue(Text(row, column));
}

void NumericVariableTable::SetCell(int row, int column, double value)
{
    m_values.at(rowIndex(row)).at(columnIndex(column)) = value;
}

void NumericVariableTable::SetRow(int row, double min, double best, double max)
{
    // Replaces all three columns at once, in the order Min, Best, Max.
    m_values.at(rowIndex(row)) = {min, best, max};
}

double NumericVariableTable::Cell(int row, int column) const
{
    return m_values.at(rowIndex(row)).at(columnIndex(column));
}

std::uint64_t ClockSeed()
{
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    // Unsigned multiplication wraps modulo 2^64, so scaling the steady count and XORing it with
    // the wall count cannot overflow.
    return static_cast<std::uint64_t>(wall) ^
           (static_cast<std::uint64_t>(steady) * 0x9E3779B97F4A7C15ull);
}

// Seeded once at construction; SeedFromClock starts a new sequence from a fresh clock seed.
StandardRandom::StandardRandom() : m_engine(ClockSeed()) {}

void StandardRandom::SeedFromClock()
{
    m_engine.seed(ClockSeed());
}

StandardRandom& ProcessRandom()
{
    // Constructed on the first call, with initialisation made thread-safe by C++11, and then
    // shared by every caller in the process.
    static StandardRandom random;
    return random;
}
