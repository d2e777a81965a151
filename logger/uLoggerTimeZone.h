#pragma once

// Logger times and the instants they stand for.
//
// A logger writes its own clock's time. Where a file gives an offset ("...+01:00", "...Z") the
// time is an instant. Where it gives none, the time zone that the user names says which
// instant the clock time is: in the hour that the clocks repeat in autumn a clock time is
// given twice, and which of the two instants a reading is, is told apart by the direction in
// which the file runs. Without a time zone, a clock time is taken as it is: its instant is
// the clock time read as UTC, and an offset converts a time to UTC.
//
// QTimeZone's conversions are too slow for millions of readings, and Qt 6.4 cannot choose
// between the two instants of a repeated time: the zone's changes of offset are taken once,
// and every conversion is arithmetic.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

class LoggerZone
{
public:
    // No time zone: every clock time is its own instant.
    LoggerZone() = default;
    // The IANA time zone `name` ("Europe/London"); throws LoggerError when it is not known.
    explicit LoggerZone(const QByteArray& name);

    bool none() const { return m_name.isEmpty(); }
    const QByteArray& name() const { return m_name; }

    // A span of instants with one offset, and the clock times in it that no other instant
    // has: what a reader keeps to convert the readings that follow with one subtraction.
    struct Span
    {
        std::int64_t offset = 0;    // milliseconds east of UTC
        std::int64_t clockFrom = 0; // the clock times [clockFrom, clockTo) are this span's alone
        std::int64_t clockTo = 0;
    };

    // The offset from UTC, in milliseconds, at an instant.
    std::int64_t offsetAt(std::int64_t instant) const;
    std::int64_t clockOf(std::int64_t instant) const { return instant + offsetAt(instant); }
    Span spanAt(std::int64_t instant) const;

    // The instants whose clock reads `clock`, earliest first: none in the hour that the
    // clocks skip, two in the hour that they repeat. Returns how many.
    int instantsOf(std::int64_t clock, std::int64_t instants[2]) const;
    // Where the clock skips `clock`: the instant of the change and the offset before it.
    bool skipped(std::int64_t clock, std::int64_t& changeAt, std::int64_t& offsetBefore) const;
    // The earliest instant at which the clock reads `clock` or later.
    std::int64_t firstInstantFrom(std::int64_t clock) const;

private:
    struct Change
    {
        std::int64_t at;     // the instant from which `offset` holds
        std::int64_t offset; // milliseconds east of UTC
    };
    // The index of the change in force at `instant`, or -1 before the first.
    int changeIndexAt(std::int64_t instant) const;
    std::int64_t offsetOf(int index) const;

    QByteArray m_name;
    std::int64_t m_initialOffset = 0; // before the first change
    std::vector<Change> m_changes;
};

// Whether QTimeZone knows the time zone `name`.
bool LoggerZoneKnown(const QByteArray& name);

// Whether some time zone's clocks read the clock time `clock` twice, in the hour that they go
// back: a hint, for a message, that a logger keeps local time. Looks at every zone: slow.
bool ClocksGoBackAround(std::int64_t clock);

// Converts one channel's clock times to instants, reading after reading in the file's order
// (`direction` +1 when the file runs oldest first, -1 newest first). A time in the hour that
// the clocks repeat is the earlier instant until the file has stepped back against its
// direction within that hour: in a file written oldest first, the first occurrence is summer
// time; newest first, the reverse. A time in the hour that the clocks skip is read as though
// the clock had not yet gone forward.
class ReadingClock
{
public:
    ReadingClock(const LoggerZone& zone, int direction) : m_zone(&zone), m_direction(direction)
    {
        if (zone.none())
            m_span = zone.spanAt(0); // every clock time
    }

    // The instant of a reading: its clock time as written and the offset code the file gives
    // (NoOffset, FollowsPrevious or minutes east of UTC).
    std::int64_t instant(std::int64_t clock, std::int32_t offset)
    {
        if (offset == NoOffsetCode && clock >= m_span.clockFrom && clock < m_span.clockTo) {
            m_any = true;
            m_lastClock = clock;
            m_lastInstant = clock - m_span.offset;
            return m_lastInstant;
        }
        return slowInstant(clock, offset);
    }

private:
    static constexpr std::int32_t NoOffsetCode = std::numeric_limits<std::int32_t>::min();
    std::int64_t slowInstant(std::int64_t clock, std::int32_t offset);
    std::int64_t zoneInstant(std::int64_t clock);

    const LoggerZone* m_zone;
    int m_direction;
    LoggerZone::Span m_span{0, 1, 0}; // empty until the first reading
    // The repeated hour being read (told by where its later span starts), whether the file
    // has stepped back in it, and the last clock time read in it.
    std::int64_t m_repeat = 0;
    bool m_inRepeat = false;
    bool m_crossed = false;
    std::int64_t m_lastInRepeat = 0;
    bool m_any = false;
    std::int64_t m_lastClock = 0;
    std::int64_t m_lastInstant = 0;
};

// "+01:00", for a reference whose time is given twice.
QString LoggerOffsetText(std::int64_t offsetMilliseconds);
