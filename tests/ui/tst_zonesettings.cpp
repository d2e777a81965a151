/*
 * Tests the zone settings boxes in the leakage volume window through the main window's actions.
 * Each test starts the main window and fixes the date separator to "/". It loads a generated
 * leakage zone from 1 January 2023, opens the window with actLeakage, and waits until it is
 * exposed and active so that keys reach it. The helpers find boxes by object name and type into
 * them. expectedYears recomputes year totals with the analysis core, so the table can be compared
 * with an independent result. Checks cover undo history, Apply, refusals, keyboard mnemonics and
 * saving to the two file kinds.
 */
#include "tests/support/mainwindowtest.h"

#include "analysis/uLeakageTotals.h"
#include "model/uZoneDocument.h"
#include "tests/analysis/leakagezone.h"
#include "ui/fmDate.h"
#include "ui/fmLeakage.h"
#include "ui/uLeakageTableModel.h"
#include "ui/uZoneHistory.h"
#include "workbook/uZoneFiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

// The zone settings that the leakage volumes rest on, set in the leakage volume window: one undo
// step per Apply, the table following every change, and the settings kept in a zone workbook.

namespace {

TfrmLeakage* window()
{
    // The leakage window is reached through the main window that owns it.
    return frmMain()->frmLeakage();
}

QLineEdit* box(const char* name)
{
    auto* found = window()->findChild<QLineEdit*>(QLatin1String(name));
    // qFatal aborts the whole run with the box name instead of dereferencing null.
    if (!found)
        qFatal("no box %s", name);
    return found;
}

QPushButton* applyButton()
{
    // Null if no button has this name.
    return window()->findChild<QPushButton*>(QStringLiteral("ApplyBtn"));
}

void typeInto(const char* name, const QString& text)
{
    // Focus and select-all first, so the typed text replaces the box's text. No Return is sent, so
    // nothing is stored until Enter or Apply.
    box(name)->setFocus();
    box(name)->selectAll();
    QTest::keyClicks(box(name), text);
}

// The year totals as the core gives them for the zone shown under `settings`.
std::vector<LeakageTotal> expectedYears(const ZoneSettings& settings)
{
    // The same settings go to both the series and the totals, as the window is expected to do.
    return LeakageTotals(BuildLeakageSeries(Document().TheZone(), {}, settings),
                         LeakagePeriod::Year, settings);
}

double shownVolume()
{
    // front() assumes the totals list is not empty. The first row is taken as the year being
    // compared.
    return window()->Table().Totals().front().VolumeM3;
}

} // namespace

class TestZoneSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        QVERIFY(startMainWindow());
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        // The generated zone is replaced before actLeakage, so the window opens on its data.
        ReplaceZone(std::move(GeneratedLeakageZone(QDate(2023, 1, 1), 120, 7).zone));
        run("actLeakage");
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanup()
    {
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
    }

    void theBoxesShowTheZonesSettingsWithTheirUnits()
    {
        // A fresh zone's settings: factor 24, no unit cost, 0 km of private pipe.
        QCOMPARE(box("NdfEdit")->text(), QStringLiteral("24"));
        QCOMPARE(box("UnitCostEdit")->text(), QString());
        QCOMPARE(box("PrivatePipeEdit")->text(), QStringLiteral("0"));
        for (const char* name : {"NdfEdit", "UnitCostEdit", "CurrencyEdit", "PrivatePipeEdit"})
            QVERIFY2(!box(name)->accessibleName().isEmpty(), name);
        const auto unit = [](const char* name) {
            return window()->findChild<QLabel*>(QLatin1String(name))->text();
        };
        QCOMPARE(unit("NdfEditUnit"), QStringLiteral("hours"));
        QCOMPARE(unit("UnitCostEditUnit"), QStringLiteral("per m³"));
        QCOMPARE(unit("PrivatePipeEditUnit"), QStringLiteral("km"));
    }

    // Enter stores one setting as one step named after it; the table follows; Undo and Redo
    // take the zone, the boxes and the table back and forth.
    void oneSettingIsOneStepAndTheTableFollows()
    {
        // The baseline volume at the default factor of 24.
        const double before = shownVolume();
        typeInto("NdfEdit", QStringLiteral("18"));
        QTest::keyClick(box("NdfEdit"), Qt::Key_Return);
        QCOMPARE(Prompts::shownMessages(), QStringList());
        // Enter applies just this box: one history entry, named after the setting, and the zone
        // becomes unsaved.
        QCOMPARE(Document().Settings().nightDayFactor, 18.0);
        QCOMPARE(frmMain()->History()->count(), 1);
        QCOMPARE(action("actUndo")->text(), QStringLiteral("Undo Edit night-day factor"));
        QVERIFY(!Document().ZoneSaved());
        ZoneSettings settings;
        settings.nightDayFactor = 18;
        QCOMPARE(shownVolume(), expectedYears(settings).front().VolumeM3);
        // Volume scales with the factor. For example, 1200 m³ at 24 hours becomes 1200 × 18 / 24 =
        // 900 m³ at 18. qFuzzyCompare allows for floating rounding.
        QVERIFY(qFuzzyCompare(shownVolume(), before * 18 / 24));
        QVERIFY(window()->Summary().contains(QStringLiteral("night-day factor 18 hours")));

        run("actUndo");
        // Undo restores the default settings and the saved state, as well as the box text and the
        // volume.
        QCOMPARE(Document().Settings(), ZoneSettings());
        QCOMPARE(box("NdfEdit")->text(), QStringLiteral("24"));
        QCOMPARE(shownVolume(), before);
        QVERIFY(Document().ZoneSaved());
        run("actRedo");
        QCOMPARE(box("NdfEdit")->text(), QStringLiteral("18"));
        QCOMPARE(Document().Settings().nightDayFactor, 18.0);
    }

    // Several boxes changed before Apply are one step; the value column and the ILI follow.
    void applyStoresEverythingChangedAsOneStep()
    {
        // The baseline ILI, and a value column that stays hidden while no unit cost is set.
        const double ili = window()->Table().Totals().front().Ili;
        auto* table = window()->findChild<QTableView*>(QStringLiteral("TotalsTable"));
        QVERIFY(table->isColumnHidden(TLeakageTableModel::ValueColumn));
        typeInto("UnitCostEdit", QStringLiteral("1.25"));
        typeInto("CurrencyEdit", QStringLiteral("EUR"));
        typeInto("PrivatePipeEdit", QStringLiteral("40"));
        QTest::mouseClick(applyButton(), Qt::LeftButton);
        QCOMPARE(frmMain()->History()->count(), 1);
        QCOMPARE(action("actUndo")->text(), QStringLiteral("Undo Edit zone settings"));
        QCOMPARE(Document().Settings().unitCost, std::optional<double>(1.25));
        QCOMPARE(Document().Settings().currency, QStringLiteral("EUR"));
        QCOMPARE(Document().Settings().privatePipeKm, 40.0);
        QVERIFY(!table->isColumnHidden(TLeakageTableModel::ValueColumn));
        const LeakageTotal& year = window()->Table().Totals().front();
        // Value is volume times cost. For example, 1000 m³ at 1.25 gives 1250.
        QCOMPARE(*year.Value, year.VolumeM3 * 1.25);
        QVERIFY(year.Ili < ili); // more unavoidable losses with the private pipe
        QVERIFY(window()
                    ->Table()
                    .headerData(TLeakageTableModel::ValueColumn, Qt::Horizontal)
                    .toString()
                    .contains(QStringLiteral("EUR")));
        // The unit label takes the currency in front of per m³.
        QCOMPARE(window()->findChild<QLabel*>(QStringLiteral("UnitCostEditUnit"))->text(),
                 QStringLiteral("EUR per m³"));

        // Apply with nothing changed adds no step.
        QTest::mouseClick(applyButton(), Qt::LeftButton);
        QCOMPARE(frmMain()->History()->count(), 1);
        // The one Apply step is undone as a whole. The column hides again and the cost box
        // empties.
        run("actUndo");
        QVERIFY(table->isColumnHidden(TLeakageTableModel::ValueColumn));
        QCOMPARE(box("UnitCostEdit")->text(), QString());
    }

    void aBadBoxIsRefusedByNameAndNothingStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Only the start of each message is compared, so the text after the field label and rule
        // may vary.
        QTest::newRow("ndf not a number") << "NdfEdit"
                                          << "ab"
                                          << "Night-day factor: 'ab' is not a valid";
        QTest::newRow("ndf 0") << "NdfEdit"
                               << "0"
                               << "Night-day factor: needs a number of hours above 0";
        QTest::newRow("cost below 0") << "UnitCostEdit"
                                      << "-1"
                                      << "Unit cost of water: needs a cost per m³, 0 or more";
        QTest::newRow("pipe below 0") << "PrivatePipeEdit"
                                      << "-2"
                                      << "Private service pipe: needs a length in km, 0 or more";
    }
    void aBadBoxIsRefusedByNameAndNothingStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A valid currency is typed as well. Settings staying at their defaults shows that one bad
        // box stops every change.
        typeInto("CurrencyEdit", QStringLiteral("GBP"));
        typeInto(qPrintable(name), text);
        QTest::mouseClick(applyButton(), Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::lastMessage().startsWith(message), qPrintable(Prompts::lastMessage()));
        QCOMPARE(Document().Settings(), ZoneSettings());
        QCOMPARE(frmMain()->History()->count(), 0);
        // Focus moves to the refused box for correction.
        QCOMPARE(QApplication::focusWidget(), box(qPrintable(name)));
    }

    // The mnemonics reach every box without the mouse.
    void theKeyboardReachesEveryBox()
    {
        const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_F, "NdfEdit"},
                                                        {Qt::Key_U, "UnitCostEdit"},
                                                        {Qt::Key_R, "CurrencyEdit"},
                                                        {Qt::Key_S, "PrivatePipeEdit"}};
        for (const auto& [key, name] : keys) {
            QTest::keyClick(window(), key, Qt::AltModifier);
            // Each mnemonic should move focus to its box. QTRY waits for the focus change to be
            // delivered.
            QTRY_COMPARE(QApplication::focusWidget(), box(name));
        }
        typeInto("NdfEdit", QStringLiteral("20"));
        // Alt+A presses the Apply button.
        QTest::keyClick(window(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(Document().Settings().nightDayFactor, 20.0); // the button animates its click
    }

    // A workbook keeps the settings; a zone data file cannot, and the question before saving
    // one names them.
    void aWorkbookKeepsTheSettingsAndAZoneDataFileSaysItCannot()
    {
        typeInto("NdfEdit", QStringLiteral("21.5"));
        typeInto("UnitCostEdit", QStringLiteral("0.9"));
        typeInto("CurrencyEdit", QStringLiteral("GBP"));
        typeInto("PrivatePipeEdit", QStringLiteral("12.25"));
        QTest::mouseClick(applyButton(), Qt::LeftButton);
        // Snapshot of the applied settings, to compare after reopening the file.
        const ZoneSettings set = Document().Settings();

        const QString kvz = m_dir.filePath(QStringLiteral("settings.kvz"));
        // The next file dialog answers with this path, so actSave writes the workbook there.
        Prompts::setNextFileName(kvz);
        run("actSave");
        QCOMPARE(Prompts::shownMessages(), QStringList());
        QVERIFY(Document().ZoneSaved());
        run("actNew");
        // actNew resets both the settings and the boxes.
        QCOMPARE(Document().Settings(), ZoneSettings());
        QCOMPARE(box("NdfEdit")->text(), QStringLiteral("24"));
        frmMain()->OpenZoneFile(kvz);
        QCOMPARE(Document().Settings(), set);
        // After reopening, the boxes show 21.5 and 12.25 as typed, not padded to a fixed number of
        // decimals.
        QCOMPARE(box("NdfEdit")->text(), QStringLiteral("21.5"));
        QCOMPARE(box("UnitCostEdit")->text(), QStringLiteral("0.9"));
        QCOMPARE(box("CurrencyEdit")->text(), QStringLiteral("GBP"));
        QCOMPARE(box("PrivatePipeEdit")->text(), QStringLiteral("12.25"));

        const QString zmd = m_dir.filePath(QStringLiteral("settings.zmd"));
        Prompts::setNextFileName(zmd);
        // Yes answers the question asked before saving a zone data file, so the save goes ahead.
        Prompts::setNextAnswer(QMessageBox::Yes);
        run("actSave");
        // The expected question lists the night-day factor, the unit cost and the private pipe
        // length, but not the currency.
        QCOMPARE(Prompts::shownMessages(),
                 QStringList{Prompts::zoneDataLossText(
                     zmd, {QStringLiteral("the night-day factor"),
                           QStringLiteral("the unit cost of water"),
                           QStringLiteral("the length of private service pipe")})});
        // The file exists only because the question was answered Yes.
        QVERIFY(QFile::exists(zmd));
    }
};

KORVANE_GUI_TEST_MAIN(TestZoneSettings)
#include "tst_zonesettings.moc"
