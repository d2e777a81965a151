/*
 * Converts between workbook values and the texts stored in the file: channel roles, days, numbers
 * and zone settings. Each has a reader that rejects text its writer would not produce.
 * ImportContentHash reduces an import's description, without its readings, to a SHA-256 hex text.
 * It goes through Hasher, which length-prefixes every text and list so that fields cannot run into
 * one another.
 */
#include "workbook/uWorkbookRows.h"

#include "workbook/uWorkbookSql.h"

#include <QCryptographicHash>

#include <bit>
#include <charconv>
#include <cmath>

namespace workbook {

namespace {

const QString NightDayFactorKey = QStringLiteral("night_day_factor_hours");
const QString UnitCostKey = QStringLiteral("unit_cost_per_m3");
const QString CurrencyKey = QStringLiteral("currency");
const QString PrivatePipeKey = QStringLiteral("private_pipe_km");

class Hasher
{
public:
    void text(const QString& value)
    {
        // The length in UTF-16 units comes first, so "ab" followed by "c" and "a" followed by "bc"
        // hash differently. The code units follow in memory byte order.
        integer(value.size());
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(value.utf16()),
                                      value.size() * qsizetype(sizeof(char16_t))));
    }
    void bytes(const QByteArray& value)
    {
        integer(value.size());
        m_hash.addData(value);
    }
    void integer(std::int64_t value)
    {
        char bytes[8];
        // Always eight bytes, least significant first, whatever the host's byte order.
        for (int i = 0; i < 8; ++i)
            bytes[i] = char(std::uint64_t(value) >> (8 * i));
        m_hash.addData(QByteArrayView(bytes, 8));
    }
    // Other values hash by their bit pattern, so 0.0 and -0.0 differ.
    void real(double value)
    {
        // Every hour without a mean is the same.
        integer(std::isnan(value) ? -1 : std::int64_t(std::bit_cast<std::uint64_t>(value)));
    }
    // Gives 64 lowercase hex characters.
    QByteArray result() const { return m_hash.result().toHex(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace

QString RoleText(ChannelRole role)
{
    switch (role) {
    case ChannelRole::Inlet:
        return QStringLiteral("inlet");
    case ChannelRole::Outlet:
        return QStringLiteral("outlet");
    case ChannelRole::Pressure:
        return QStringLiteral("pressure");
    case ChannelRole::NotUsed:
        break;
    }
    // NotUsed and any value outside the listed enumerators both end here as "unused".
    return QStringLiteral("unused");
}

std::optional<ChannelRole> RoleNamed(const QString& text)
{
    // Inverts RoleText by trying each role in turn. The match is exact and case-sensitive.
    for (const ChannelRole role :
         {ChannelRole::NotUsed, ChannelRole::Inlet, ChannelRole::Outlet, ChannelRole::Pressure}) {
        if (RoleText(role) == text)
            return role;
    }
    return std::nullopt;
}

QString DayText(QDate date)
{
    return date.toString(Qt::ISODate);
}

QDate DayFromText(const QString& text)
{
    // Only the ten characters yyyy-MM-dd, which is also how the text sorts by date.
    if (text.size() != 10)
        return QDate();
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QString NumberText(double value)
{
    char buffer[32];
    // std::to_chars without a format writes the shortest text that reads back to the same double,
    // so 0.1 becomes "0.1", and 32 characters hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<double> NumberFromText(const QString& text)
{
    // Only ASCII is parsed. Other characters are rejected before toLatin1 is reached.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    const char* const end = latin.constData() + latin.size();
    double value = 0;
    const auto result = std::from_chars(latin.constData(), end, value);
    // The whole text must be a number. from_chars skips no spaces and takes no leading '+', so "
    // 1", "+1", "1x" and an empty text all fail, while "inf" and "nan" do parse.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::vector<std::pair<QString, QString>> SettingsEntries(const ZoneSettings& settings)
{
    // Entries are written in a fixed order. Unit cost is left out when unset and currency when
    // empty, and unknown settings follow in the map's order.
    std::vector<std::pair<QString, QString>> entries;
    entries.emplace_back(NightDayFactorKey, NumberText(settings.nightDayFactor));
    if (settings.unitCost)
        entries.emplace_back(UnitCostKey, NumberText(*settings.unitCost));
    if (!settings.currency.isEmpty())
        entries.emplace_back(CurrencyKey, settings.currency);
    entries.emplace_back(PrivatePipeKey, NumberText(settings.privatePipeKm));
    for (const auto& [name, value] : settings.others)
        entries.emplace_back(name, value);
    return entries;
}

// This is the inverse of SettingsEntries. Currency is kept as text, the three numeric keys must
// parse to finite numbers, and any other name is kept as it stands, so it is written out again. A
// setting with no row leaves its field as it was.
void ReadSetting(ZoneSettings& settings, const QString& name, const QString& value,
                 const QString& fileName)
{
    if (name == CurrencyKey) {
        settings.currency = value;
        return;
    }
    if (name != NightDayFactorKey && name != PrivatePipeKey && name != UnitCostKey) {
        settings.others[name] = value;
        return;
    }
    const std::optional<double> number = NumberFromText(value);
    // NumberFromText accepts "inf" and "nan", so finiteness is checked separately.
    if (!number || !std::isfinite(*number))
        failDamaged(fileName, QStringLiteral("the zone setting %1 is not a number").arg(name));
    if (name == NightDayFactorKey)
        settings.nightDayFactor = *number;
    else if (name == PrivatePipeKey)
        settings.privatePipeKm = *number;
    else
        settings.unitCost = *number;
}

// Covers the time, files, channels, options and pressure days, but not the id or the readings.
// Each list's count is hashed before its items, and of a day's means only the hours that day holds
// are hashed.
QByteArray ImportContentHash(const WorkbookImport& import)
{
    Hasher hash;
    hash.text(import.madeAt.toString(Qt::ISODateWithMs));
    hash.integer(qint64(import.files.size()));
    for (const ImportedFile& file : import.files) {
        hash.text(file.name);
        hash.integer(file.size);
        hash.bytes(file.sha256);
    }
    hash.integer(qint64(import.channels.size()));
    for (const ImportedChannel& channel : import.channels) {
        hash.integer(channel.file);
        hash.text(channel.name);
        // The role is hashed by its enumerator value, not its text.
        hash.integer(int(channel.role));
        hash.text(channel.unit);
    }
    hash.integer(qint64(import.options.size()));
    for (const auto& [name, value] : import.options) {
        hash.text(name);
        hash.text(value);
    }
    hash.integer(qint64(import.pressureDays.size()));
    for (const DayPressureProfile& day : import.pressureDays) {
        hash.integer(day.date.toJulianDay());
        hash.integer(day.hours);
        for (int hour = 0; hour < day.hours; ++hour)
            hash.real(day.means[std::size_t(hour)]);
    }
    return hash.result();
}

} // namespace workbook
