/*
 * Converts logger clock times to instants using a zone's offset changes, read once from QTimeZone
 * and then searched with binary search and arithmetic. LoggerZone holds the initial offset and the
 * changes in ascending order, and instantsOf, skipped and spanAt answer from them. ReadingClock
 * caches the span of its last reading so that most readings take one subtraction. It falls back to
 * the zone at span edges and in skipped or repeated hours, where it tracks the file's direction to
 * pick between two instants.
 */
#include "logger/uLoggerTimeZone.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerParse.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace {

// The changes of offset are taken for these years; outside them, the offset of the nearest
// year holds. Logger data lies well within.
constexpr int FirstYear = 1900;
constexpr int EndYear = 2200;

// A quarter of the int64 range, so adding offsets to an unbounded span edge cannot overflow.
constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max() / 4;

// Offsets lie within a day of UTC: clock times that far apart cannot share an instant.
constexpr std::int64_t Reach = MillisecondsPerDay;

} // namespace

bool LoggerZoneKnown(const QByteArray& name)
{
    return !name.isEmpty() && QTimeZone::isTimeZoneIdAvailable(name);
}

bool ClocksGoBackAround(std::int64_t clock)
{
    // Every zone's changes, taken once.
    static const std::vector<LoggerZone> zones = [] {
        std::vector<LoggerZone> all;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
            all.emplace_back(id);
        return all;
    }();
    std::int64_t instants[2];
    return std::any_of(zones.begin(), zones.end(), [&](const LoggerZone& zone) {
        return zone.instantsOf(clock, instants) == 2;
    });
}

LoggerZone::LoggerZone(const QByteArray& name) : m_name(name)
{
    if (!LoggerZoneKnown(name))
        throw LoggerError(
            QStringLiteral("'%1' is not a time zone that this system knows (for example "
                           "Europe/London)")
                .arg(QString::fromUtf8(name)));
    const QTimeZone zone(name);
    const QDateTime first(QDate(FirstYear, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate(EndYear, 1, 1), QTime(0, 0), Qt::UTC);
    m_initialOffset = std::int64_t(zone.offsetFromUtc(first)) * 1000;
    std::int64_t offset = m_initialOffset;
    // Qt gives offsets in seconds, which are kept as milliseconds. Transitions come in ascending
    // order, which changeIndexAt's binary search needs.
    for (const QTimeZone::OffsetData& change : zone.transitions(first, end)) {
        const std::int64_t after = std::int64_t(change.offsetFromUtc) * 1000;
        if (after == offset)
            continue; // a change of name or of standard time alone
        m_changes.push_back({change.atUtc.toMSecsSinceEpoch(), after});
        offset = after;
    }
}

int LoggerZone::changeIndexAt(std::int64_t instant) const
{
    // Finds the last change at or before instant: changes at 100 and 200 give 0 for 150, 1 for 200
    // and -1 for 50.
    const auto after =
        std::upper_bound(m_changes.begin(), m_changes.end(), instant,
                         [](std::int64_t time, const Change& change) { return time < change.at; });
    return int(after - m_changes.begin()) - 1;
}

std::int64_t LoggerZone::offsetOf(int index) const
{
    return index < 0 ? m_initialOffset : m_changes[std::size_t(index)].offset;
}

std::int64_t LoggerZone::offsetAt(std::int64_t instant) const
{
    if (m_changes.empty())
        return m_initialOffset;
    return offsetOf(changeIndexAt(instant));
}

LoggerZone::Span LoggerZone::spanAt(std::int64_t instant) const
{
    const int index = changeIndexAt(instant);
    Span span;
    span.offset = offsetOf(index);
    // Clock times unique to a span start at the larger of its offset and the previous one. A
    // change at T from +2h to +1h gives clockFrom T+2h, because T+1h to T+2h was also read before
    // the change.
    span.clockFrom =
        index < 0 ? -Unbounded
                  : m_changes[std::size_t(index)].at + std::max(span.offset, offsetOf(index - 1));
    const bool last = index + 1 >= int(m_changes.size());
    span.clockTo =
        last ? Unbounded
             : m_changes[std::size_t(index + 1)].at + std::min(span.offset, offsetOf(index + 1));
    return span;
}

int LoggerZone::instantsOf(std::int64_t clock, std::int64_t instants[2]) const
{
    if (m_changes.empty()) {
        instants[0] = clock - m_initialOffset;
        return 1;
    }
    // The spans whose instants lie within a day of the clock time.
    int count = 0;
    // An instant lies within a day of its clock time, so only changes in force within Reach of
    // clock can hold it. With a change at T from +2h to +1h, clock T+1.5h gives T-0.5h and T+0.5h.
    const int last = changeIndexAt(clock + Reach);
    for (int index = std::max(-1, changeIndexAt(clock - Reach)); index <= last; ++index) {
        const std::int64_t offset = offsetOf(index);
        const std::int64_t instant = clock - offset;
        const bool after = index < 0 || instant >= m_changes[std::size_t(index)].at;
        const bool before =
            index + 1 >= int(m_changes.size()) || instant < m_changes[std::size_t(index + 1)].at;
        if (after && before && count < 2)
            instants[count++] = instant;
    }
    return count;
}

bool LoggerZone::skipped(std::int64_t clock, std::int64_t& changeAt,
                         std::int64_t& offsetBefore) const
{
    const int last = changeIndexAt(clock + Reach);
    // Only a rising offset skips clock times, those in [at + before, at + after): a change from
    // +1h to +2h at T skips T+1h to T+2h.
    for (int index = std::max(0, changeIndexAt(clock - Reach)); index <= last; ++index) {
        const Change& change = m_changes[std::size_t(index)];
        const std::int64_t before = offsetOf(index - 1);
        if (change.offset > before && clock >= change.at + before &&
            clock < change.at + change.offset) {
            changeAt = change.at;
            offsetBefore = before;
            return true;
        }
    }
    return false;
}

std::int64_t LoggerZone::firstInstantFrom(std::int64_t clock) const
{
    std::int64_t instants[2];
    if (instantsOf(clock, instants) > 0)
        return instants[0];
    std::int64_t changeAt = 0;
    std::int64_t offsetBefore = 0;
    skipped(clock, changeAt, offsetBefore);
    return changeAt;
}

std::int64_t ReadingClock::slowInstant(std::int64_t clock, std::int32_t offset)
{
    static_assert(NoOffsetCode == NoOffset);
    std::int64_t instant = 0;
    // FollowsPrevious carries the last offset on by adding the clock difference to the last
    // instant. An explicit offset of +60 minutes gives clock - 3600000.
    if (offset == FollowsPrevious && m_any)
        instant = m_lastInstant + (clock - m_lastClock);
    else if (offset == NoOffset || offset == FollowsPrevious)
        instant = zoneInstant(clock);
    else
        instant = clock - std::int64_t(offset) * MillisecondsPerMinute;
    m_any = true;
    m_lastClock = clock;
    m_lastInstant = instant;
    return instant;
}

std::int64_t ReadingClock::zoneInstant(std::int64_t clock)
{
    if (clock >= m_span.clockFrom && clock < m_span.clockTo)
        return clock - m_span.offset;
    std::int64_t instants[2];
    const int count = m_zone->instantsOf(clock, instants);
    if (count == 1) {
        m_span = m_zone->spanAt(instants[0]);
        return instants[0];
    }
    // A skipped clock time is read with the offset before the change: clock T+1.5h gives T+0.5h.
    // m_span is not updated.
    if (count == 0) {
        std::int64_t changeAt = 0;
        std::int64_t offsetBefore = 0;
        m_zone->skipped(clock, changeAt, offsetBefore);
        return clock - offsetBefore;
    }
    // The repeated hour, told from other repeated hours by where its later span starts.
    const std::int64_t change = m_zone->spanAt(instants[1]).clockFrom;
    // A new repeated hour resets crossing; a step against m_direction sets it for the rest of that
    // hour.
    if (!m_inRepeat || m_repeat != change) {
        m_inRepeat = true;
        m_repeat = change;
        m_crossed = false;
    } else if ((clock - m_lastInRepeat) * m_direction < 0) {
        m_crossed = true; // the file stepped back: the clocks went back
    }
    m_lastInRepeat = clock;
    const bool firstInFile = !m_crossed;
    // Oldest first, with a change at T from +2h to +1h: T+1.5h gives T-0.5h and T+1.75h gives
    // T-0.25h, then T+1.25h steps back and gives T+0.25h.
    return (m_direction > 0) == firstInFile ? instants[0] : instants[1];
}

QString LoggerOffsetText(std::int64_t offsetMilliseconds)
{
    // Minutes truncate toward zero, and the sign is written separately: -5400000 gives -01:30.
    const std::int64_t minutes = offsetMilliseconds / MillisecondsPerMinute;
    const std::int64_t size = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(minutes < 0 ? u'-' : u'+'))
        .arg(size / 60, 2, 10, QLatin1Char('0'))
        .arg(size % 60, 2, 10, QLatin1Char('0'));
}
