/*
 * Splits a column name into words at each run of characters that are neither letters nor digits,
 * underscores included. It then tries the pressure words, the outlet words and the inlet words in
 * that order, so the first group with a match decides the role.
 */
#include "logger/uLoggerRoles.h"

#include <QRegularExpression>

namespace {

bool holdsAny(const QStringList& words, const QStringList& wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&words](const QString& word) {
        return words.contains(word, Qt::CaseInsensitive);
    });
}

} // namespace

ChannelRole GuessChannelRole(const QString& columnName)
{
    static const QRegularExpression notLetterOrDigit(QStringLiteral("[\\W_]+"));
    // For example, "Zone_4 Inlet-Pressure" splits into Zone, 4, Inlet and Pressure, and so is
    // taken as pressure.
    const QStringList words = columnName.split(notLetterOrDigit, Qt::SkipEmptyParts);
    if (holdsAny(words, {QStringLiteral("pressure"), QStringLiteral("azp"), QStringLiteral("aznp"),
                         QStringLiteral("head")}))
        return ChannelRole::Pressure;
    if (holdsAny(words, {QStringLiteral("outlet"), QStringLiteral("out")}))
        return ChannelRole::Outlet;
    if (holdsAny(words, {QStringLiteral("inlet"), QStringLiteral("in"), QStringLiteral("supply")}))
        return ChannelRole::Inlet;
    return ChannelRole::NotUsed;
}
