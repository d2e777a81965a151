/*
 * Checks that zone data text survives conversion to a workbook and back unchanged to the byte,
 * that the kind of file to write follows the name's extension, and that the workbook data a zone
 * data file would drop is listed in words. roundTrip carries each case through parse, workbook
 * save, workbook load and zone data save, and checks the kind of each file written along the way.
 * The fixture rows come from two fixture folders of the source tree. A file is kept only when
 * parsing it and writing it straight back already gives the same bytes.
 */
#include "tests/workbook/workbooktest.h"

#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using namespace workbooktest;

// A zone data file that Korvane wrote, turned into a workbook and back, is the same file to the
// byte.
class TestWorkbookConvert : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The workbook is saved with empty WorkbookData, because zone data text carries only the zone.
    void roundTrip(const QByteArray& zmd)
    {
        const QString kvz = m_dir.filePath(QStringLiteral("zone.kvz"));
        const QString back = m_dir.filePath(QStringLiteral("back.zmd"));
        // Every call writes to the same two names in the one temporary folder, so the workbook
        // left by an earlier call is removed first.
        QFile::remove(kvz);
        const Zone zone = ParseZone(zmd, QStringLiteral("zone.zmd"));
        WorkbookData data;
        SaveZoneFile(zone, data, kvz, ZoneFileKind::Workbook);
        QCOMPARE(ZoneFileKindOf(kvz), ZoneFileKind::Workbook);
        LoadedWorkbook loaded = LoadZoneFile(kvz);
        SaveZoneFile(loaded.zone, loaded.data, back, ZoneFileKind::ZoneData);
        QCOMPARE(ZoneFileKindOf(back), ZoneFileKind::ZoneData);
        QVERIFY(fileBytes(back) == zmd);
    }

private slots:
    // Every zone data file among the fixtures that Korvane writes back as it is.
    void fixturesComeBackToTheByte_data()
    {
        QTest::addColumn<QString>("fileName");
        int found = 0;
        for (const char* folder : {"/tests/zonefile/fixtures", "/tests/cli/fixtures"}) {
            QDirIterator files(QStringLiteral(KORVANE_SOURCE_DIR) + QLatin1String(folder),
                               {QStringLiteral("*.zmd")});
            while (files.hasNext()) {
                const QString file = files.next();
                try {
                    const QByteArray bytes = fileBytes(file);
                    // A fixture that does not come back unchanged even without a workbook in
                    // between, or that fails to parse, would fail for reasons that have nothing to
                    // do with workbooks, so it is left out.
                    if (ZoneFileContent(ParseZone(bytes, file)) != bytes)
                        continue;
                } catch (const KorvaneError&) {
                    continue;
                }
                QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
                ++found;
            }
        }
        // Requiring at least six rows keeps the test from passing on almost nothing if the
        // fixtures move or stop parsing.
        QVERIFY(found >= 6);
    }
    void fixturesComeBackToTheByte()
    {
        QFETCH(QString, fileName);
        roundTrip(fileBytes(fileName));
    }

    // Written as UTF-8 for a text that Windows-1252 cannot hold, with runs of blank items.
    void unusualZonesComeBackToTheByte()
    {
        RichZone rich = richZone();
        roundTrip(ZoneFileContent(rich.zone));
        rich.zone.Constants.ZoneName = QStringLiteral("Caf\u00e9");
        roundTrip(ZoneFileContent(rich.zone));
        // A default Zone is the empty edge case: no records and default constants.
        roundTrip(ZoneFileContent(Zone()));
    }

    void theKindToWriteComesFromTheName()
    {
        // Only the last suffix decides the kind, and letter case is ignored, so "KVZ" counts as a
        // workbook.
        QCOMPARE(ZoneFileKindForName(QStringLiteral("a/b.KVZ")), ZoneFileKind::Workbook);
        QCOMPARE(ZoneFileKindForName(QStringLiteral("b.zmd")), ZoneFileKind::ZoneData);
        QCOMPARE(ZoneFileKindForName(QStringLiteral("b.kvz.txt")), std::nullopt);
        QCOMPARE(ZoneFileKindForName(QStringLiteral("b")), std::nullopt);
    }

    // What a zone data file cannot keep is named, for the question before saving as one.
    void whatAZoneDataFileLoses()
    {
        // Empty data loses nothing, so the list is empty and no question needs to be asked.
        QCOMPARE(WhatZoneDataFileLoses(WorkbookData()), QStringList());
        const RichZone rich = richZone();
        QCOMPARE(WhatZoneDataFileLoses(rich.data),
                 QStringList({QStringLiteral("the logger readings and settings of 1 import"),
                              QStringLiteral("the pressure profiles of 3 days"),
                              QStringLiteral("the sensitivity ranges of 2 records"),
                              QStringLiteral("notes on 2 bursts"),
                              QStringLiteral("the night-day factor"),
                              QStringLiteral("the unit cost of water"),
                              QStringLiteral("the length of private service pipe"),
                              QStringLiteral("1 setting of a later Korvane")}));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookConvert)
#include "tst_workbookconvert.moc"
