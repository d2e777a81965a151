// Reading: the chosen channels of a wide or long file, as the file gives them, into a sink.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerText.h"

#include <QDir>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Native separators make a path in a message appear as the platform writes it, for example with
// backslashes on Windows.
QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// A reading whose quality flag says bad is no reading.
bool badQuality(QByteArrayView flag)
{
    // Surrounding whitespace is dropped first, so " B " and "Bad" both count as bad; an empty
    // flag, or any other text, leaves the reading as it is.
    const QByteArrayView text = flag.trimmed();
    return text.compare("b", Qt::CaseInsensitive) == 0 ||
           text.compare("bad", Qt::CaseInsensitive) == 0;
}

// Opens the file and reads from layout.dataOffset, numbering lines from layout.dataLine, and hands
// each record to `read` in file order. `done` is added to every report so that the figure also
// counts the bytes of files read before this one.
template <typename Read>
void readRecords(const LoggerSource& file, const LoggerFileLayout& layout,
                 const LoggerProgress& progress, qint64 done, qint64 total, Read read)
{
    const auto device = file.open();
    LoggerRecordReader reader(*device, file.name(), layout.separator, layout.dataOffset,
                              layout.dataLine);
    LoggerRecordReader::Record record;
    qint64 reported = 0;
    while (reader.next(record)) {
        // Progress is checked only once the byte offset has moved at least LoggerProgressStep past
        // the last report, so a cancel is noticed within about one step without a check on every
        // row.
        if (record.offset - reported >= LoggerProgressStep) {
            reported = record.offset;
            CheckLoggerProgress(progress, done + reported, total);
        }
        read(record);
    }
}

// Reads a wide file, in which each row has one time and values for many columns. Only the planned
// channels whose source is this file go into the batches, in the order of their index in
// plan.channels. When no planned channel comes from this file, it returns at once and the file is
// not opened.
void readWide(const ImportPlan& plan, const LoggerSource& file, int source, LoggerReadingSink& sink,
              const LoggerProgress& progress, qint64 done, qint64 total)
{
    // Holds indices into plan.channels: if channels 0 and 3 come from this file, this is {0, 3},
    // and every batch row holds two values.
    std::vector<int> channels;
    for (int i = 0; i < int(plan.channels.size()); ++i) {
        if (plan.channels[std::size_t(i)].source == source)
            channels.push_back(i);
    }
    if (channels.empty())
        return;
    const LoggerFileLayout& layout = plan.layouts[std::size_t(source)];
    WideRowReader rows(plan, source);
    BatchBuilder batches(source, channels, sink);
    // Sized for every value the plan reads at one time. rows.read fills it by channel index, so
    // values[channels[i]] is the slot for planned channel channels[i].
    std::vector<double> values(std::size_t(plan.valuesPerTime));
    std::int64_t clock = 0;
    std::int32_t offset = NoOffset;
    readRecords(file, layout, progress, done, total, [&](const LoggerRecordReader::Record& record) {
        // A record that WideRowReader does not accept adds no row to the batches.
        if (!rows.read(record, clock, offset, values.data()))
            return;
        // Column i of the returned row takes planned channel channels[i], so the columns follow
        // the order of `channels`.
        double* row = batches.row(clock, offset, record.line);
        for (std::size_t i = 0; i < channels.size(); ++i)
            row[i] = values[std::size_t(channels[i])];
    });
    // Flushing after the last record hands any partly filled batch to the sink.
    batches.flush();
}

// A long file: one reading per row, of any channel, each with its own unit.
class LongReader
{
public:
    // m_valueUnitText converts the layout's value unit text to UTF-8 once, so unitOf can compare
    // it with the raw bytes of each row without converting them.
    LongReader(ImportPlan& plan, int source, LoggerReadingSink& sink)
        : m_plan(plan), m_source(source), m_layout(plan.layouts[std::size_t(source)]), m_sink(sink),
          m_valueUnitText(m_layout.valueUnitText.toUtf8())
    {}

    // Handles one row of a long file. A row is skipped without error when its time cannot be read,
    // when it has too few fields to hold the channel field, or when it names no chosen channel. A
    // value that cannot be read goes to FailBadValue instead.
    void read(const LoggerRecordReader::Record& record)
    {
        m_fields.split(record, m_layout.separator);
        std::int64_t clock = 0;
        std::int32_t offset = NoOffset;
        if (!ReadRowTime(m_fields, m_layout, record.line, clock, offset))
            return;
        if (m_layout.channelField >= m_fields.count())
            return;
        const int channel = channelNamed(m_fields.view(m_layout.channelField).trimmed());
        if (channel < 0)
            return;
        const QByteArrayView text = fieldOf(m_layout.valueField);
        double value = std::numeric_limits<double>::quiet_NaN();
        switch (
            ReadLoggerValue(text.data(), text.data() + text.size(), m_layout.decimalComma, value)) {
        case LoggerValueKind::Number:
            // The number is scaled by the unit this row is in; for example 5 in a unit whose
            // toBase is 3.6 is kept as 18.
            value *= unitOf(std::size_t(channel), record.line).toBase;
            break;
        case LoggerValueKind::Missing:
            value = std::numeric_limits<double>::quiet_NaN();
            break;
        case LoggerValueKind::Bad:
            FailBadValue(m_layout, record.line, text, m_plan.channels[std::size_t(channel)].name);
        }
        // The quality flag is looked at only after the value has been read, so it can turn a good
        // number into NaN. A missing quality field reads as empty text and is not bad.
        if (m_layout.qualityField >= 0 && badQuality(fieldOf(m_layout.qualityField)))
            value = std::numeric_limits<double>::quiet_NaN();
        // Each channel has its own one-column BatchBuilder, so index 0 is the only value of the
        // row.
        batchesOf(channel).row(clock, offset, record.line)[0] = value;
    }

    void flush()
    {
        // The map is ordered by channel index, so batches are flushed in ascending channel order,
        // not in the order the channels first appeared.
        for (auto& [channel, batches] : m_batches)
            batches.flush();
    }

private:
    QByteArrayView fieldOf(int field) const
    {
        // A negative or out-of-range field gives an empty view, so a short row never reads past
        // its fields.
        return field >= 0 && field < m_fields.count() ? m_fields.view(field) : QByteArrayView();
    }

    BatchBuilder& batchesOf(int channel)
    {
        // A channel's BatchBuilder is made when its first reading arrives, with that one channel
        // as its only column.
        auto found = m_batches.find(channel);
        if (found == m_batches.end())
            found =
                m_batches.try_emplace(channel, m_source, std::vector<int>{channel}, m_sink).first;
        return found->second;
    }

    // The chosen channel that a channel text names, or -1.
    int channelNamed(QByteArrayView key)
    {
        // Rows mostly name the channel of the row before: that needs no hash of the key.
        if (m_lastKnown && key == m_lastKey)
            return m_lastChannel;
        // fromRawData wraps the row's bytes for this lookup without a copy; the key stored at the
        // insert below is a deep copy made by toByteArray.
        const auto known = m_channels.constFind(QByteArray::fromRawData(key.data(), key.size()));
        if (known != m_channels.constEnd()) {
            remember(key, *known);
            return *known;
        }
        // The decoded name is compared, ignoring case, with every planned channel's wanted name.
        // Each match is claimed for this file, and the index of the last match is returned.
        const QString name = DecodeLoggerText(key, m_layout.utf8);
        int found = -1;
        for (std::size_t i = 0; i < m_plan.channels.size(); ++i) {
            PlannedChannel& channel = m_plan.channels[i];
            if (name.compare(channel.wanted, Qt::CaseInsensitive) != 0)
                continue;
            // A wanted name already claimed by another file throws, so one column cannot be read
            // from two files.
            if (channel.source >= 0 && channel.source != m_source)
                throw LoggerError(
                    QStringLiteral("The column '%1' is found in both %2 and %3.")
                        .arg(ShownText(channel.wanted),
                             shown(m_plan.layouts[std::size_t(channel.source)].fileName),
                             shown(m_layout.fileName)));
            // Claiming the channel writes into the plan, which is why the reader holds the
            // ImportPlan by non-const reference.
            channel.source = m_source;
            channel.name = name;
            found = int(i);
        }
        // Misses are cached as -1 too, so a channel text that names no chosen channel is decoded
        // and compared only once.
        m_channels.insert(key.toByteArray(), found);
        remember(key, found);
        return found;
    }

    void remember(QByteArrayView key, int channel)
    {
        m_lastKey.resize(key.size()); // keeps its room: no allocation from row to row
        std::copy(key.begin(), key.end(), m_lastKey.begin());
        m_lastChannel = channel;
        m_lastKnown = true;
    }

    // The unit of one reading: the one chosen over the file's, its unit field, the value
    // column's header, or the unit chosen where the file gives none.
    const LoggerUnit& unitOf(std::size_t channel, qint64 line)
    {
        const PlannedChannel& planned = m_plan.channels[channel];
        // An override is returned before the file's unit is looked at, so a missing or unknown
        // unit field in the file does not matter for that channel.
        if (planned.unitOverride)
            return *planned.unitOverride;
        QByteArrayView text = fieldOf(m_layout.unitField).trimmed();
        if (text.isEmpty())
            text = m_valueUnitText;
        // The planned unit is used only when neither the row's unit field nor the value column's
        // header gives one.
        if (text.isEmpty()) {
            if (planned.unit)
                return *planned.unit;
            throw LoggerError(LoggerLinePrefix(m_layout.fileName, line) +
                              QStringLiteral("the unit of channel '%1' is given neither in the "
                                             "file nor by an option")
                                  .arg(ShownText(planned.name)));
        }
        // Each distinct unit text is decoded and looked up once. A text with no known unit is
        // cached as an empty optional, so every row that uses it throws below, with that row's own
        // line.
        auto cached = std::find_if(m_units.begin(), m_units.end(),
                                   [&](const auto& unit) { return unit.first == text; });
        if (cached == m_units.end()) {
            m_units.emplace_back(text.toByteArray(),
                                 LoggerUnitNamed(DecodeLoggerText(text, m_layout.utf8)));
            cached = m_units.end() - 1;
        }
        const std::optional<LoggerUnit>& unit = cached->second;
        // Pressure channels must be in a pressure unit, and channels of every other role in a flow
        // unit; a pressure channel given in a flow unit throws at the check below.
        const bool pressure = planned.role == ChannelRole::Pressure;
        const LoggerQuantity quantity = pressure ? LoggerQuantity::Pressure : LoggerQuantity::Flow;
        if (!unit)
            throw LoggerError(
                LoggerLinePrefix(m_layout.fileName, line) +
                QStringLiteral("channel '%1' is in %2")
                    .arg(ShownText(planned.name),
                         UnknownUnitText(ShownLoggerText(text, m_layout.utf8), quantity)));
        if (unit->quantity != quantity)
            throw LoggerError(
                LoggerLinePrefix(m_layout.fileName, line) +
                QStringLiteral("channel '%1' is in %2, which is not a %3 unit")
                    .arg(ShownText(planned.name), unit->name, QuantityName(quantity)));
        return *unit;
    }

    ImportPlan& m_plan;
    int m_source;
    const LoggerFileLayout& m_layout;
    LoggerReadingSink& m_sink;
    LoggerFields m_fields;
    std::map<int, BatchBuilder> m_batches;
    // Maps raw channel text bytes to an index in plan.channels, or to -1 when the text names no
    // chosen channel.
    QHash<QByteArray, int> m_channels;
    QByteArray m_lastKey;
    int m_lastChannel = -1;
    bool m_lastKnown = false;
    // Pairs each unit text seen with its looked-up unit; it is searched linearly, which suits the
    // handful of distinct units one file holds.
    std::vector<std::pair<QByteArray, std::optional<LoggerUnit>>> m_units;
    QByteArray m_valueUnitText;
};

} // namespace

// Reads one file's chosen channels into the sink, dispatching on the layout kind. Afterwards it
// reports the whole size of the file as done, even when the last progress check stopped short of
// the file's end.
void ReadLoggerSource(ImportPlan& plan, const LoggerSource& file, int source,
                      LoggerReadingSink& sink, const LoggerProgress& progress, qint64 done,
                      qint64 total)
{
    const LoggerFileLayout& layout = plan.layouts[std::size_t(source)];
    switch (layout.kind) {
    case LoggerLayoutKind::Wide:
        readWide(plan, file, source, sink, progress, done, total);
        break;
    case LoggerLayoutKind::Sli:
        ReadSliSource(plan, file, source, sink, progress, done, total);
        break;
    case LoggerLayoutKind::Long: {
        LongReader reader(plan, source, sink);
        readRecords(file, layout, progress, done, total,
                    [&](const LoggerRecordReader::Record& record) { reader.read(record); });
        // A long reader's batches are kept per channel, so they are flushed only once the whole
        // file has been read.
        reader.flush();
        break;
    }
    }
    CheckLoggerProgress(progress, done + file.size(), total);
}
