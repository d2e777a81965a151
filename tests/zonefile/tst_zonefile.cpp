/*
 * Tests reading and writing zone data files: the exact bytes of a new zone, round trips through
 * SaveZone and LoadZone, hand-written fixtures, the header line, encodings, long runs of blank
 * items, error messages and the fast number readers. Most checks compare digest lines of whole
 * zones, so a mismatch shows the first line that differs. sampleZone builds a zone with edge-case
 * values. roundAsWritten turns it into what a file gives back, since doubles are written with
 * three decimals and results are recomputed, not stored. init clears the process zone TheZone
 * before each test, because several tests read into it and write from it.
 */
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "tests/zonefile/zonefixtures.h"
#include "zonefile/uZoneFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <charconv>
#include <limits>

namespace {

// newzone.zmd with the value of its first `key` line replaced by `text`.
QByteArray newZoneWithValue(const QByteArray& key, const QByteArray& text)
{
    QByteArray content = fileBytes(fixture(QStringLiteral("newzone.zmd")));
    // The key must occur in the fixture and its line must end with CRLF; the text replaces
    // everything from after the key up to that line end.
    const qsizetype at = content.indexOf(key) + key.size();
    return content.replace(at, content.indexOf("\r\n", at) - at, text);
}

QByteArray randomDigits(QRandomGenerator& random, int count)
{
    // Leading zeros are allowed, as any digit may come first.
    QByteArray digits;
    for (int i = 0; i < count; ++i)
        digits += char('0' + random.bounded(10));
    return digits;
}

// The digest lines the standard fixtures give, shared by several data rows below.
const QString standardConstants = QStringLiteral("zone Z | 40 3 1 6 10 1.5 0.5 1.6");
const QString standardRecord = QStringLiteral("record R1 | 05/06/2021 | 50 20 10 | 100 110 300");
const QStringList standardItems{QStringLiteral("  unmetered Hotel | 4 | 2"),
                                QStringLiteral("  metered Mill | 1")};

double rounded(double value)
{
    // Passes the value through the three-decimal text used in files, so 40.12345 becomes 40.123.
    return FloatValue(FixedText(3, value));
}

std::unique_ptr<ZoneRec> makeRecord(const QString& reference, double aznp, int connections)
{
    auto record = std::make_unique<ZoneRec>();
    record->NightFlowReference = reference;
    record->MeasureDate = QStringLiteral("14/02/2022");
    record->AZNP = aznp;
    record->MeasuredMinNF = 31.23456;
    record->MainsLength = 12.0004;
    record->NumConnections = connections;
    // Counts at the 32-bit limits, to check they are written and read back unchanged.
    record->NumProperties = std::numeric_limits<std::int32_t>::min();
    record->Population = std::numeric_limits<std::int32_t>::max();
    record->CalcBackLoss = 99; // results are never written
    return record;
}

// A zone where every kind of value and list shape occurs.
Zone sampleZone()
{
    Zone zone;
    // A name holding " = " must come back whole, not split at the second "=".
    zone.Constants.ZoneName = QStringLiteral("North = Hill");
    zone.Constants.MainsLosses = 40.12345;
    // A negative value with a fourth decimal, so rounding must also work below zero.
    zone.Constants.ConnectionLosses = -3.0006;
    zone.Constants.UnitESPB = 1.6;
    zone.Records.push_back(makeRecord(QStringLiteral("NF 1"), 45.6789, 1500));
    auto& first = *zone.Records.back();
    first.UnMetered.push_back(UnmeteredRec{QStringLiteral("School = big"), 3, 120.5555});
    // A null text and a negative count.
    first.UnMetered.push_back(UnmeteredRec{QString(), -2, 0});
    first.Metered.push_back(MeteredRec{QStringLiteral("Mill"), 1.25});
    // A value that rounds to zero at three decimals, and an empty reference.
    zone.Records.push_back(makeRecord(QString(), -0.0004, 0)); // empty lists
    zone.Records.push_back(makeRecord(QStringLiteral("NF 3"), 50, -7));
    // A third record with a negative count and one default item.
    zone.Records.back()->Metered.push_back(MeteredRec{});
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

// The zone as the file gives it back: every double rounded to 3 decimals, results recomputed.
void roundAsWritten(Zone& zone)
{
    ZoneConstants& c = zone.Constants;
    // The same eight constants, in the same order, as the file holds.
    for (double* value :
         {&c.MainsLosses, &c.ConnectionLosses, &c.PropertyLosses, &c.ActivePopulation,
          &c.UnitNightUse, &c.BackgroundPCF, &c.BurstPCF, &c.UnitESPB})
        *value = rounded(*value);
    for (const auto& record : zone.Records) {
        record->AZNP = rounded(record->AZNP);
        record->MeasuredMinNF = rounded(record->MeasuredMinNF);
        record->MainsLength = rounded(record->MainsLength);
        for (std::size_t i = 0; i < record->UnMetered.size(); ++i)
            record->UnMetered.edit(i).Use = rounded(record->UnMetered[i].Use);
        for (std::size_t i = 0; i < record->Metered.size(); ++i)
            record->Metered.edit(i).Use = rounded(record->Metered[i].Use);
        // Results are computed from the rounded inputs, as a caller of LoadZone computes them.
        CalcResults(*record, zone.Constants);
    }
}

// Five results per record in a fixed order, so three records give 15 values.
QList<double> results(const Zone& zone)
{
    QList<double> values;
    for (const auto& r : zone.Records)
        values << r->CalcBackLoss << r->NormNightUse << r->ExpectNF << r->ExcessNF << r->ESPB;
    return values;
}

} // namespace

class TestZoneFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { ClearZone(TheZone()); }

    void writesTheNewZoneFileByteForByte()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("new.zmd"));
        NewZone(TheZone());
        // Cleared first, so the check below shows that WriteZoneFile sets ZoneSaved.
        TheZone().ZoneSaved = false;
        WriteZoneFile(TheZone(), fileName);
        QCOMPARE(fileBytes(fileName), fileBytes(fixture(QStringLiteral("newzone.zmd"))));
        QVERIFY(TheZone().ZoneSaved);
    }

    void roundTripRoundsDoublesAndKeepsTextsAndLists()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("round.zmd"));
        Zone original = sampleZone();
        SaveZone(original, fileName);

        Zone loaded = LoadZone(fileName);
        // Fifteen zeros: three records with five results each, none read from the file.
        QCOMPARE(results(loaded), QList<double>(15, 0.0)); // results are not stored
        for (const auto& record : loaded.Records)
            CalcResults(*record, loaded.Constants);
        roundAsWritten(original);
        // Compared after the original is rounded, as the file keeps three decimals.
        QCOMPARE(digest(loaded), digest(original));
        QCOMPARE(results(loaded), results(original));
        QCOMPARE(loaded.Constants.MainsLosses, 40.123);
        QCOMPARE(loaded.CurrentZone, loaded.FirstZone());
        QVERIFY(loaded.ZoneSaved);
        QCOMPARE(TheZone().RecordCount(), 0); // LoadZone leaves every other zone alone
    }

    void readsHandWrittenFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        const QStringList standard = QStringList{standardConstants, standardRecord} + standardItems;
        QTest::newRow("new zone") << "newzone.zmd"
                                  << QStringList{"zone  | 40 3 1 6 10 1.5 0.5 1.6",
                                                 "record  |  | 0 0 0 | 0 0 0",
                                                 "  unmetered  | 0 | 0", "  metered  | 0"};
        QTest::newRow("LF only, no final break, name with =")
            << "two-records-lf.zmd"
            << QStringList{"zone North = Hill | 41.5 3 1 6 10 1.5 0.5 1.6",
                           "record A1 | 01/02/2020 | 45.5 30.25 20 | 1500 1600 4000",
                           "  unmetered School | 2 | 100", "  metered Factory | 1.5",
                           "record A2 | 01/03/2020 | 44 28 20 | 1500 1600 4000"};
        QTest::newRow("no space after =")
            << "use-without-space.zmd"
            << QStringList{standardConstants, standardRecord, "  unmetered Hotel | 4 | 2.5",
                           "  metered ill | 0.5"};
        QTest::newRow("one blank line after the last") << "blank-lines-1.zmd" << standard;
        // Five blank lines give two extra blank metered items and one gives none, a pair of blank
        // lines making one item.
        QTest::newRow("five blank lines after the last")
            << "blank-lines-5.zmd" << standard + QStringList{"  metered  | 0", "  metered  | 0"};
        QTest::newRow("record starting with the unmetered header")
            << "header-first-record.zmd"
            << standard + QStringList{"record  |  | 0 0 0 | 0 0 0", "  unmetered Shop | 2 | 5",
                                      "  metered Baths | 0.25"};
        QTest::newRow("empty use lists")
            << "empty-lists.zmd" << QStringList{standardConstants, standardRecord};
        // A file cut short keeps what it held before the cut, without an error.
        QTest::newRow("ends after [Zone Variables]")
            << "ends-after-zone-variables.zmd" << QStringList{standardConstants};
        QTest::newRow("ends after the constants")
            << "ends-after-constants.zmd" << QStringList{standardConstants};
        QTest::newRow("ends with a first variable line")
            << "ends-with-first-variable-line.zmd" << standard;
        QTest::newRow("Windows-1252") << "windows-1252.zmd"
                                      << QStringList{"zone Zürich € | 40 3 1 6 10 1.5 0.5 1.6",
                                                     standardRecord, "  unmetered Café | 1 | 1"};
        QTest::newRow("UTF-8 with byte order mark")
            << "utf8-bom.zmd"
            << QStringList{"zone Ωmega 水 Zürich | 40 3 1 6 10 1.5 0.5 1.6", standardRecord,
                           "  unmetered Café ✓ | 1 | 1"};
    }

    void readsHandWrittenFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const Zone zone = LoadZone(fixture(file));
        QCOMPARE(digest(zone), expected);
        QCOMPARE(zone.CurrentZone, zone.FirstZone());
    }

    // Every pair of blank lines after the last line is a blank metered item. A million of them
    // share one item's memory, are written back one by one, and each can still be edited.
    // The guide shows the smallest zone an engineer may write by hand to hold a zone's facts.
    void guidesMinimalZoneReads()
    {
        QFile page(QStringLiteral(KORVANE_SOURCE_DIR "/ui/help/fileformat.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        const QString start = QStringLiteral("<pre id=\"minimal-zone\">");
        const qsizetype from = html.indexOf(start);
        QVERIFY(from >= 0);
        const qsizetype to = html.indexOf(QStringLiteral("</pre>"), from);
        // The text between the tag and the next </pre>, plus a final line break.
        const QString text = html.mid(from + start.size(), to - from - start.size()) + u'\n';
        // 21 line breaks, so a change to the example's length fails here first.
        QCOMPARE(text.count(u'\n'), 21);
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("minimal.zmd"));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();

        const Zone zone = LoadZone(fileName);
        QCOMPARE(zone.RecordCount(), 1);
        const ZoneRec& record = *zone.Records.front();
        QCOMPARE(record.MainsLength, 42.5);
        QCOMPARE(record.NumConnections, 3100);
        QCOMPARE(record.NumProperties, 3400);
        QCOMPARE(record.Population, 8200);
        QVERIFY(record.UnMetered.empty());
        QVERIFY(record.Metered.empty());
    }

    void longRunOfBlankLines()
    {
        constexpr int count = 1000000;
        const QByteArray newZone = fileBytes(fixture(QStringLiteral("newzone.zmd")));
        const QByteArray blankItem = "Description = \r\nUse = 0.000\r\n";
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("blank.zmd"));
        // Two million line breaks after the fixture make a million blank items.
        writeBytes(fileName, newZone + QByteArray(2 * count, '\n'));

        ReadZoneFile(TheZone(), fileName);
        const ZoneRec& record = *TheZone().FirstZone();
        QCOMPARE(record.Metered.size(), std::size_t(count + 1)); // the file's own blank one too
        // All of them, the file's own blank item included, form one run of shared items.
        QCOMPARE(record.Metered.runCount(), std::size_t(1));
        WriteZoneFile(TheZone(), fileName);
        // Written back one full item per blank, after the fixture's own blank item.
        QCOMPARE(fileBytes(fileName), newZone + blankItem.repeated(count));

        // Item 500000, counting from zero, is made current and renamed.
        TheZone().CurrentMetered = MeteredAt(TheZone(), 500000);
        TheZone().CurrentMetered->Description = QStringLiteral("Mid");
        // Removing item 0, the fixture's own blank item, moves "Mid" to index 499999; the cursor
        // still points to it, so the Use below edits "Mid".
        RemoveMetered(TheZone(), 0);
        TheZone().CurrentMetered->Use = 2;
        WriteZoneFile(TheZone(), fileName);
        // 499999 blanks, "Mid" and 500000 blanks make the 1000000 items left after the removal.
        QCOMPARE(fileBytes(fileName),
                 newZone.left(newZone.size() - blankItem.size()) + blankItem.repeated(499999) +
                     "Description = Mid\r\nUse = 2.000\r\n" + blankItem.repeated(500000));
    }

    // Every zone data file starts with the constants header; a byte order mark and blanks
    // around it are no reason to refuse one.
    void firstLineMayHoldBlanksAroundTheHeader_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as written") << QByteArray("[Zone Constants]\r\n") << true;
        QTest::newRow("byte order mark and blanks")
            << QByteArray("\xEF\xBB\xBF \t[Zone Constants]  \t\r\n") << true;
        QTest::newRow("LF only") << QByteArray("[Zone Constants]\n") << true;
        QTest::newRow("other case") << QByteArray("[zone constants]\r\n") << false;
        QTest::newRow("a blank line first") << QByteArray("\r\n[Zone Constants]\r\n") << false;
        QTest::newRow("header and more") << QByteArray("[Zone Constants] x\r\n") << false;
        QTest::newRow("records header") << QByteArray("[Zone Variables]\r\n") << false;
    }
    void firstLineMayHoldBlanksAroundTheHeader()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(bool, accepted);
        QByteArray content = fileBytes(fixture(QStringLiteral("newzone.zmd")));
        // Replaces the first line, up to and including its '\n'.
        content.replace(0, content.indexOf('\n') + 1, firstLine);
        QString message;
        try {
            // The file name is used only in messages.
            QCOMPARE(ParseZone(content, QStringLiteral("z.zmd")).RecordCount(), 1);
        } catch (const FileError& error) {
            message = error.message();
        }
        // A file is accepted exactly when no message was caught.
        QCOMPARE(message.isEmpty(), accepted);
        if (!accepted)
            QCOMPARE(message, QStringLiteral("\"z.zmd\" is not a zone data file (it does not start "
                                             "with [Zone Constants])"));
    }

    void longValueIsCutShortInTheMessage()
    {
        const QByteArray value(100000, '7');
        QByteArray content = fileBytes(fixture("newzone.zmd"));
        content.replace("NumberOfConnections = 0", "NumberOfConnections = " + value);
        try {
            ParseZone(content, QStringLiteral("long.zmd"));
            QFAIL("the read did not fail");
        } catch (const ConversionError& error) {
            QCOMPARE(error.message(), "Cannot read \"long.zmd\", line 17: ''" + QString(60, u'7') +
                                          "…'' is not a valid integer value");
        }
    }

    void readReplacesTheZone()
    {
        editProcessZone();
        // Reads into the process zone after editProcessZone, replacing it whole, cursors included.
        ReadZoneFile(TheZone(), fixture("two-records-lf.zmd"));
        const Zone& zone = TheZone();
        QCOMPARE(zone.RecordCount(), 2);
        QCOMPARE(zone.Constants.ZoneName, QStringLiteral("North = Hill"));
        QCOMPARE(zone.CurrentZone, zone.FirstZone());
        QCOMPARE(zone.CurrentUnMetered, nullptr);
        QCOMPARE(zone.CurrentMetered, nullptr);
        QVERIFY(zone.ZoneSaved);
    }

    void writeKeepsCursors()
    {
        QTemporaryDir folder;
        editProcessZone();
        const Zone& zone = TheZone();
        const ZonePointer current = zone.CurrentZone;
        const UnMeteredPointer unmetered = zone.CurrentUnMetered;
        WriteZoneFile(TheZone(), folder.filePath(QStringLiteral("z.zmd")));
        // Writing keeps the cursors on the same record and item.
        QVERIFY(zone.ZoneSaved);
        QCOMPARE(zone.CurrentZone, current);
        QCOMPARE(zone.CurrentUnMetered, unmetered);
    }

    void encoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("nameLine");
        QTest::addColumn<bool>("byteOrderMark");
        // ASCII and Windows-1252 names are written one byte a character, with no byte order mark.
        QTest::newRow("ASCII") << "North" << QByteArray("Zone Name = North\r\n") << false;
        QTest::newRow("Windows-1252")
            << "Zürich €" << QByteArray("Zone Name = Z\xFCrich \x80\r\n") << false;
        // Characters Windows-1252 cannot hold make the file UTF-8 with a byte order mark.
        QTest::newRow("outside Windows-1252")
            << "Zürich Ω 水" << QByteArray("Zone Name = Zürich Ω 水\r\n") << true;
        // U+FEFF has no Windows-1252 byte, so the file is UTF-8, and the name's own U+FEFF after
        // "Zone Name = " must come back, not be taken as the file's mark.
        QTest::newRow("starting with U+FEFF")
            << QString(QChar(0xFEFF)) + "Zürich" << QByteArray("Zone Name = \xEF\xBB\xBFZürich\r\n")
            << true;
    }

    void encoding()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, nameLine);
        QFETCH(bool, byteOrderMark);
        Zone zone = sampleZone();
        zone.Constants.ZoneName = name;
        const QByteArray content = ZoneFileContent(zone);
        // Exactly one of the two starts holds for each row.
        QCOMPARE(content.startsWith("\xEF\xBB\xBF[Zone Constants]\r\n"), byteOrderMark);
        QCOMPARE(content.startsWith("[Zone Constants]\r\n"), !byteOrderMark);
        QVERIFY(content.contains("\r\n" + nameLine));
        QCOMPARE(ParseZone(content, QString()).Constants.ZoneName, name);
    }

    // Each save decides its own encoding: a zone that needed UTF-8 must not make the next
    // Windows-1252 zone UTF-8 too.
    void encodingIsDecidedAfreshForEachZone()
    {
        Zone zurich = sampleZone();
        zurich.Constants.ZoneName = QStringLiteral("Zürich Süd");
        const QByteArray first = ZoneFileContent(zurich);
        QVERIFY(first.startsWith("[Zone Constants]\r\nZone Name = Z\xFCrich S\xFC"
                                 "d\r\n"));
        Zone lodz = sampleZone();
        lodz.Constants.ZoneName = QStringLiteral("Łódź");
        QVERIFY(ZoneFileContent(lodz).startsWith("\xEF\xBB\xBF"));
        // Writing the first zone again after the UTF-8 one gives the same bytes.
        QCOMPARE(ZoneFileContent(zurich), first);
    }

    // A line break inside a text must not split its line and shift the values after it.
    void lineBreakInTextIsWrittenAsSpace()
    {
        Zone zone = sampleZone();
        zone.Records.front()->Metered.edit(0).Description = QStringLiteral("Mill\nnorth\r\nend");
        const Zone loaded = ParseZone(ZoneFileContent(zone), QString());
        QCOMPARE(loaded.RecordCount(), 3);
        // Each '\n' became a space while the '\r' stayed, so "\r\n" gives "\r ".
        QCOMPARE(loaded.Records.front()->Metered.front().Description,
                 QStringLiteral("Mill north\r end"));
        // The last record still reads -7, so no value after the text moved.
        QCOMPARE(loaded.Records.back()->NumConnections, -7);
    }

    // Plain decimals are read straight from the bytes; each must give the very double that
    // std::from_chars gives for its text: short and long ones, leading zeros, more digits
    // than a double holds, and more decimals than a power of ten holds exactly.
    void decimalsReadExactlyAsFromChars()
    {
        // A fixed seed, so every run checks the same texts.
        QRandomGenerator random(20261217);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the reader must round
        // exactly as from_chars does.
        QList<QByteArray> texts = {"0",
                                   "-0",
                                   "0.1",
                                   "0.3",
                                   "007.50",
                                   "9007199254740993",
                                   "9007199254740992.5",
                                   "123456789012345678901234567890",
                                   "0.1000000000000000055511151231257827",
                                   "1.00000000000000000000000000001",
                                   "-45.123"};
        while (texts.size() < 2000) {
            const int digits = random.bounded(1, 20);
            QByteArray text = (random.bounded(4) == 0 ? "-" : "") + randomDigits(random, digits);
            // A point of 1 or more puts that many digits after it; 0 or -1 gives an integer.
            // "12345" with point 2 gives "123.45".
            const int point = random.bounded(-1, digits);
            if (point >= 1)
                text.insert(text.size() - point, '.');
            texts.append(text);
        }
        for (const QByteArray& text : std::as_const(texts)) {
            double expected = 0;
            // from_chars is the reference, and every text here must parse with it.
            const auto result = std::from_chars(text.begin(), text.end(), expected);
            QVERIFY(result.ec == std::errc());
            const QByteArray content = newZoneWithValue("MeasuredAZNP = ", text);
            const double read = ParseZone(content, QString()).Records.front()->AZNP;
            // Compared by bits, so -0 and 0 must also agree.
            QVERIFY2(std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(expected),
                     text.constData());
        }
    }

    // Plain integers are read straight from the bytes; every text must give what
    // IntegerValue gives, or the same failure.
    void integersReadAsIntegerValue()
    {
        QRandomGenerator random(1712);
        // Edge cases: the 32-bit limits and one past them, explicit signs, doubled signs, a bare
        // sign, a trailing blank and hex-like forms.
        QList<QByteArray> texts = {"0",           "-0",          "+0",          "+7",
                                   "-7",          "2147483647",  "2147483648",  "-2147483648",
                                   "-2147483649", "+2147483647", "00000000012", "9999999999",
                                   "12a",         "+-1",         "-+1",         "+",
                                   "-",           "1 ",          "$1F",         "0x1F"};
        while (texts.size() < 500) {
            const QByteArray sign = QList<QByteArray>{"", "-", "+"}[random.bounded(3)];
            // Up to 12 digits, so many random texts overflow 32 bits.
            texts.append(sign + randomDigits(random, random.bounded(1, 13)));
        }
        for (const QByteArray& text : std::as_const(texts)) {
            QString expected;
            // Both sides become either the number's text or "fails", so only the same value or the
            // same failure passes.
            try {
                expected = QString::number(IntegerValue(QString::fromLatin1(text)));
            } catch (const ConversionError&) {
                expected = QStringLiteral("fails");
            }
            QString read;
            try {
                const QByteArray content = newZoneWithValue("NumberOfConnections = ", text);
                read =
                    QString::number(ParseZone(content, QString()).Records.front()->NumConnections);
            } catch (const ConversionError&) {
                read = QStringLiteral("fails");
            }
            QVERIFY2(read == expected, text.constData());
        }
    }
};

// The main needs no GUI application; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestZoneFile)
#include "tst_zonefile.moc"
