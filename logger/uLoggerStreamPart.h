#pragma once

// A stretch of a single wide file, read as it streams by (see uLoggerImportPartsStream.cpp).

#include "logger/uLoggerImportParts.h"

#include <exception>
#include <functional>
#include <optional>
#include <vector>

// Where a night's rows lie in the file, so that it can be read again.
struct NightSpan
{
    std::int64_t day = 0;
    qint64 offset = 0; // of the night's first row
    qint64 line = 0;
    qint64 end = 0;            // just after its last row
    std::int64_t interval = 0; // the intervals it was evaluated with; 0 when not yet evaluated
    std::int64_t pressureInterval = 0;
};

// Each channel's steps between its readings, and its first and last reading's time.
struct ChannelSteps
{
    StepCounts steps;
    bool any = false;
    std::int64_t first = 0;
    std::int64_t last = 0;

    void add(std::int64_t time)
    {
        if (any)
            steps.add(time - last, time);
        else
            first = time;
        any = true;
        last = time;
    }
};

// What a stretch of the file gives: its nights, each evaluated with the intervals so far, and
// what is needed to join it to the stretches beside it.
struct StreamPart
{
    qint64 begin = 0; // bytes
    qint64 end = 0;
    qint64 firstLine = 1; // the line at `begin`
    std::vector<NightResult> nights;
    std::vector<NightSpan> spans;
    std::vector<ChannelSteps> channels;
    // The intervals the steps so far give, found again only once the steps have grown by a
    // quarter: a night evaluated with intervals that turn out wrong is read again at the end.
    std::int64_t interval = 0;
    std::int64_t pressureInterval = 0;
    std::int64_t stepsAtIntervals = 0;
    qint64 repeats = 0;
    qint64 firstRepeat = 0; // its line
    bool anyRow = false;
    std::int64_t firstTime = 0; // instants
    std::int64_t lastTime = 0;
    std::vector<double> firstValues;
    qint64 firstRowLine = 0;
    std::vector<double> lastValues;
    // The stretch starts in the hour that the clocks repeat, where which of the two instants
    // a clock time is depends on the rows before it.
    bool startsInRepeatedHour = false;
    qint64 stoppedAt = 0; // the offset of the first record after the stretch
    qint64 lines = 0;     // up to stoppedAt
    std::exception_ptr failure;
};

// The flow interval and the pressure interval that steps so far give.
void IntervalsOf(const std::vector<ChannelSteps>& channels, const ImportPlan& plan,
                 std::int64_t& interval, std::int64_t& pressureInterval);

class StreamPartReader
{
public:
    StreamPartReader(const LoggerSource& source, const ImportPlan& plan)
        : m_source(source), m_plan(plan), m_layout(plan.layouts.front())
    {}

    // Reads the rows from part.begin to part.end. `progress` is called with the offset reached
    // every LoggerProgressStep bytes. `readings`, when given, receives the rows as read.
    // Throws TimesOutOfOrder when a row goes back in time.
    void read(StreamPart& part, const std::function<void(qint64)>& progress,
              LoggerReadingSink* readings = nullptr) const;

    // Reads the rows of the night at `span` into `night`.
    void readNight(const NightSpan& span, NightReadings& night) const;

private:
    const LoggerSource& m_source;
    const ImportPlan& m_plan;
    const LoggerFileLayout& m_layout;
};

// The stretches joined into one, lines counted from `firstLine`; nothing when they do not
// join cleanly.
std::optional<StreamPart> JoinStreamParts(std::vector<StreamPart>& parts, qint64 firstLine);
