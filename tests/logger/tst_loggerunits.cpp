/*
 * Checks which flow unit a channel is read in, and that unknown units are refused by name. The
 * choice can come from a header bracket, from a fallback given with the inlet, or from a
 * unitOverride. night builds one night of readings under a given header. read reads it as a single
 * inlet channel. Each case checks the night's MNF for readings of 2, with values following a m3/h
 * scale, along with the exact warnings or the exact error message.
 */
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

// Lets an optional LoggerUnit be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<LoggerUnit>)

namespace {

// One night of 15-minute readings of `header`, 2 units at 01:00-01:45, 5 otherwise.
QByteArray night(const QString& header)
{
    // Gives 24 readings 15 minutes apart, from 00:00 to 05:45. Indices 4 to 7 (01:00 to 01:45)
    // read 2, and the rest alternate between 5 and 6.
    return wideExport({header}, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 15, 24, [](int i) {
        return QStringList{i >= 4 && i < 8 ? QStringLiteral("2") : QString::number(5 + i % 2)};
    });
}

LoggerImport read(const QByteArray& csv, ChannelChoice channel)
{
    NightOptions options;
    // No pressure channel is read, so 40 is set as the default AZNP.
    options.defaultAznp = 40;
    return readNights(csv, {channel}, options);
}

std::optional<LoggerUnit> unit(const char* name)
{
    return LoggerUnitNamed(QString::fromLatin1(name));
}

} // namespace

// The unit of a channel: the file's wins; an option fills in where the file gives none; a
// unit chosen on purpose replaces the file's.
class TestLoggerUnits : public QObject
{
    Q_OBJECT

private slots:
    void theUnitUsed_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<std::optional<LoggerUnit>>("fallback");
        QTest::addColumn<std::optional<LoggerUnit>>("chosen");
        // The expected MNF is 2 of the unit used, on a m3/h scale. For example, 2 l/s = 2 × 3.6 =
        // 7.2, and 2 Ml/d = 2000 / 24 ≈ 83.3.
        QTest::addColumn<double>("mnf"); // of 2 units
        QTest::addColumn<QString>("warning");
        // The header's gpm beats the l/s fallback: 2 gpm = 2 × 3.785411784e-3 m³ × 60 per hour,
        // about 0.454. A warning says l/s is not used.
        QTest::newRow("the file's gpm over --flow-unit l/s")
            << "Inlet A (gpm)" << unit("l/s") << std::optional<LoggerUnit>()
            << 2 * 3.785411784e-3 * 60
            << "export.csv: the column 'Inlet A' is in gpm by the file; l/s is not used";
        // A chosen unit beats the header's gpm, so the readings are taken as l/s and give 7.2. The
        // warning states that the choice was applied.
        QTest::newRow("--unit l/s over the file's gpm")
            << "Inlet A (gpm)" << std::optional<LoggerUnit>() << unit("l/s") << 2 * 3.6
            << "export.csv: the column 'Inlet A' is in gpm by the file; l/s is used, as chosen";
        // With no bracket, the fallback applies silently.
        QTest::newRow("--flow-unit where the file gives none")
            << "Inlet A" << unit("Ml/d") << std::optional<LoggerUnit>() << 2 * 1000.0 / 24
            << QString();
        // Square brackets and the spelling "m3/hr" are both recognised, and m3/h needs no scaling.
        QTest::newRow("m3/hr") << "Inlet A [m3/hr]" << std::optional<LoggerUnit>()
                               << std::optional<LoggerUnit>() << 2.0 << QString();
        QTest::newRow("MGD") << "Inlet A (MGD)" << std::optional<LoggerUnit>()
                             << std::optional<LoggerUnit>() << 2 * 3785.411784 / 24 << QString();
        // A chosen unit lets an unknown bracket through: 2 l/min = 0.12. With only a fallback, the
        // same header is refused (see the "in the header" case below).
        QTest::newRow("a unit chosen for a bracket that holds none")
            << "Inlet A (furlongs)" << std::optional<LoggerUnit>() << unit("l/min") << 2 * 0.06
            << QString();
    }

    void theUnitUsed()
    {
        QFETCH(QString, header);
        QFETCH(std::optional<LoggerUnit>, fallback);
        QFETCH(std::optional<LoggerUnit>, chosen);
        QFETCH(double, mnf);
        QFETCH(QString, warning);
        ChannelChoice channel = inlet("Inlet A", fallback);
        channel.unitOverride = chosen;
        const LoggerImport import = read(night(header), channel);
        // All 24 readings fall on 2024-03-01, so exactly one night is expected.
        QCOMPARE(import.nights.size(), std::size_t(1));
        QCOMPARE(*import.nights.front().mnf, mnf);
        QCOMPARE(import.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // A unit the file gives that is not known is refused, naming it as it is.
    void anUnknownUnitIsNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The list is matched as written, in this order, at the end of each message.
        const QString known = "(known units: l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, "
                              "MIGD, ft3/s)";
        QTest::newRow("in the header")
            << night("Inlet A (furlongs)")
            << "export.csv: column 'Inlet A' is in 'furlongs', which is not a known flow unit " +
                   known;
        QTest::newRow("in a long file")
            << QByteArray("Timestamp,Channel,Value,Unit\n2024-03-01 00:00,Inlet A,5,furlongs\n")
            << "export.csv: line 2: channel 'Inlet A' is in 'furlongs', which is not a known "
               "flow unit " +
                   known;
        // Case matters: "ml/d" is not read as Ml/d.
        QTest::newRow("millilitres are not megalitres")
            << night("Inlet A (ml/d)")
            << "export.csv: column 'Inlet A' is in 'ml/d', which is not a known flow unit " + known;
    }

    void anUnknownUnitIsNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // Even with --flow-unit: the file says it is in something else.
        try {
            // The l/s fallback does not rescue a unit the file names but that is not known.
            read(content, inlet("Inlet A", unit("l/s")));
            QFAIL("an unknown unit was read");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // A bracket that holds no unit is part of the name, when the column is named with it.
    void aBracketNamedWithTheColumnIsItsName()
    {
        // The whole header, bracket included, matches the channel name. So the l/s fallback
        // applies: 2 l/s gives 7.2.
        const LoggerImport import =
            read(night("Flow (DMA 12)"), inlet("Flow (DMA 12)", unit("l/s")));
        QCOMPARE(*import.nights.front().mnf, 2 * 3.6);
    }
};

QTEST_GUILESS_MAIN(TestLoggerUnits)
#include "tst_loggerunits.moc"
