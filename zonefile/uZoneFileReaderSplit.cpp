// Reading a large zone file in parts at once: each part from a record header on, on a thread
// of its own, taken over when the reading before it arrives there.

#include "zonefile/uZoneFileReader.h"

#include "zonefile/uZoneFileText.h"

#include <algorithm>
#include <string_view>

namespace zonefile {

// Reads the records into runs that follow one another. A large file is read in up to
// `parts` stretches at once, each from a record header on. A stretch is taken over when
// the reading before it arrives at its very first line; otherwise, or when it failed, it
// is read again in line, so what comes out, errors and their line numbers included, is
// what reading line by line gives.
std::vector<std::unique_ptr<RecordRun>> ZoneFileParser::readRuns(int parts, const NewRun& newRun)
{
    nextLine(); // the first record's header
    QByteArrayView line = nextLine();
    std::vector<Part> stretches = partsAhead(parts);
    std::vector<std::jthread> readers = startReading(stretches, newRun);
    std::vector<std::unique_ptr<RecordRun>> runs;
    runs.push_back(newRun());
    std::size_t waiting = 0;
    while (!atEnd()) {
        if (waiting < stretches.size() && line.data() >= stretches[waiting].start) {
            Part& part = stretches[waiting];
            const bool arrived = line.data() == part.start;
            if (!arrived && readers[waiting].joinable())
                readers[waiting].request_stop();
            if (readers[waiting].joinable())
                readers[waiting].join();
            ++waiting;
            if (arrived && !part.failed) {
                runs.push_back(std::move(part.run));
                line = takeOver(part);
                continue;
            }
        }
        line = readRecord(*runs.back(), line);
    }
    return runs;
}

// Record starts near each of the fractions 1/parts, 2/parts... of the rest of the file,
// when it is large enough to be worth reading in parts.
std::vector<ZoneFileParser::Part> ZoneFileParser::partsAhead(int parts) const
{
    const std::ptrdiff_t size = m_end - m_next;
    const auto count = std::clamp<std::ptrdiff_t>(size / m_leastPart, 1, std::max(parts, 1));
    std::vector<Part> stretches;
    for (std::ptrdiff_t k = 1; k < count; ++k) {
        const char* const start = recordStartAfter(m_next + size * k / count);
        if (!start || (!stretches.empty() && start <= stretches.back().start))
            continue;
        if (!stretches.empty())
            stretches.back().end = start;
        stretches.emplace_back().start = start;
    }
    return stretches;
}

// The start of the line after the first record header at or after `from`; null when there
// is none with a line after it.
const char* ZoneFileParser::recordStartAfter(const char* from) const
{
    const std::string_view rest(m_next, std::size_t(m_end - m_next));
    const std::string_view header(VariablesHeader.data(), std::size_t(VariablesHeader.size()));
    for (std::size_t at = rest.find(header, std::size_t(from - m_next)); at != rest.npos;
         at = rest.find(header, at + 1)) {
        std::size_t after = at + header.size();
        if (at > 0 && rest[at - 1] != '\n')
            continue;
        if (after < rest.size() && rest[after] == '\r')
            ++after;
        if (after < rest.size() && rest[after] == '\n')
            return after + 1 < rest.size() ? m_next + after + 1 : nullptr;
    }
    return nullptr;
}

// One thread per stretch; a stretch whose thread cannot start counts as failed.
std::vector<std::jthread> ZoneFileParser::startReading(std::vector<Part>& stretches,
                                                       const NewRun& newRun) const
{
    std::vector<std::jthread> readers;
    readers.reserve(stretches.size());
    for (Part& part : stretches) {
        try {
            part.run = newRun();
            readers.emplace_back([this, &part](std::stop_token stop) { readPart(part, stop); });
        } catch (...) {
            part.failed = true;
            readers.emplace_back();
        }
    }
    return readers;
}

void ZoneFileParser::readPart(Part& part, const std::stop_token& stop) const
{
    try {
        ZoneFileParser reader(m_content, m_fileName, m_cutShort, m_leastPart);
        reader.m_next = part.start;
        QByteArrayView line = reader.nextLine();
        while (!reader.atEnd() && (!part.end || line.data() < part.end)) {
            if (stop.stop_requested())
                return;
            line = reader.readRecord(*part.run, line);
        }
        part.line = line;
        part.next = reader.m_next;
        part.lineCount = reader.m_lineNumber;
        part.pastEnd = reader.m_pastEnd;
    } catch (...) {
        part.failed = true;
    }
}

// Goes on from where the reading of `part`, which starts at the current line, stopped.
QByteArrayView ZoneFileParser::takeOver(const Part& part)
{
    m_next = part.next;
    m_lineNumber += part.lineCount - 1;
    m_pastEnd = part.pastEnd;
    return part.line;
}

} // namespace zonefile
