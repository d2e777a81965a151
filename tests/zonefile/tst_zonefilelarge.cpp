#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "tests/support/zonegenerator.h"
#include "zonefile/uZoneFile.h"

#include <QtTest>

// A large file is read in parts at once; these tests make sure that gives exactly what
// reading it line by line gives, errors and their line numbers included.
class TestZoneFileLarge : public QObject
{
    Q_OBJECT

    QByteArray m_content;
    int m_records = 0;

    // The line number (from 1) of the first line at or after `fraction` of the file that
    // starts with `key`, and the offset of its value.
    struct Place
    {
        int line = 0;
        qsizetype valueOffset = 0;
    };
    Place placeOf(const QByteArray& key, double fraction) const
    {
        const qsizetype at = m_content.indexOf("\n" + key, qsizetype(m_content.size() * fraction));
        Q_ASSERT(at >= 0);
        return {int(m_content.left(at + 1).count('\n')) + 1, at + 1 + key.size()};
    }

    QString errorOf(const QByteArray& content)
    {
        try {
            ParseZone(content, QStringLiteral("big.zmd"));
        } catch (const KorvaneError& error) {
            return error.message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        m_records = 20000; // about 11 MB, well above the size read in parts
        m_content = ZoneFileContent(GeneratedZone(m_records));
        QVERIFY(m_content.size() > 10 << 20);
    }

    void readsBackEveryRecordInOrder()
    {
        const Zone zone = ParseZone(m_content, QStringLiteral("big.zmd"));
        QCOMPARE(zone.RecordCount(), m_records);
        QCOMPARE(zone.CurrentZone, zone.FirstZone());
        QCOMPARE(ZoneFileContent(zone), m_content);
    }

    void badIntegerIsReportedAtItsLine_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::newRow("first half") << 0.25;
        QTest::newRow("just after the middle") << 0.5;
        QTest::newRow("second half") << 0.75;
    }
    void badIntegerIsReportedAtItsLine()
    {
        QFETCH(double, fraction);
        const Place place = placeOf("NumberOfConnections = ", fraction);
        QByteArray damaged = m_content;
        damaged.insert(place.valueOffset, 'x');
        const QString message = errorOf(damaged);
        QVERIFY2(message.contains(QStringLiteral("line %1:").arg(place.line)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("is not a valid integer value")),
                 qPrintable(message));
    }

    // A use item removed in the first half moves every later record up three lines, so the
    // second half must still be found and read where it now stands.
    void removedItemMovesTheRestUp()
    {
        const Place place = placeOf("NumberOff = ", 0.3);
        QByteArray shorter = m_content;
        const qsizetype itemStart = shorter.lastIndexOf('\n', place.valueOffset - 2);
        const qsizetype descriptionStart = shorter.lastIndexOf('\n', itemStart - 1) + 1;
        qsizetype itemEnd = descriptionStart;
        for (int line = 0; line < 3; ++line)
            itemEnd = shorter.indexOf('\n', itemEnd) + 1;
        QVERIFY(shorter.mid(descriptionStart).startsWith("Description = "));
        shorter.remove(descriptionStart, itemEnd - descriptionStart);

        const Zone zone = ParseZone(shorter, QStringLiteral("big.zmd"));
        QCOMPARE(zone.RecordCount(), m_records);
        QCOMPARE(ZoneFileContent(zone), shorter);
    }
};

QTEST_GUILESS_MAIN(TestZoneFileLarge)
#include "tst_zonefilelarge.moc"
