// The Import logger data window's zone facts for the new nights, the choice to replace nights
// that an import brought, and the new zone's blank record that an import takes the place of.

#include "ui/fmLoggerImport.h"

#include "model/uZoneDocument.h"
#include "ui/uZoneHistory.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// Makes one of the three count boxes, named for tests and screen readers. The range runs from 0 to
// the largest 32-bit int, so any count a record can hold fits. Group separators are off, so a
// count such as 12000 shows as plain digits.
QSpinBox* countEdit(QWidget* parent, const char* name, const QString& spokenName)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(spokenName);
    edit->setRange(0, std::numeric_limits<std::int32_t>::max());
    edit->setGroupSeparatorShown(false);
    return edit;
}

bool isBlankItem(const UnmeteredRec& item)
{
    // An unmetered item is blank only when all three parts are empty: no description, a NumOff of
    // 0 and a Use of 0. An item with just a count, such as NumOff 3, is not blank.
    return item.Description.isEmpty() && item.NumOff == 0 && item.Use == 0;
}

bool isBlankItem(const MeteredRec& item)
{
    // A metered item has no count, so its description and use alone decide whether it is blank.
    return item.Description.isEmpty() && item.Use == 0;
}

// As NewBlankRecord makes it: no text, no number, one blank item in each use list.
bool isBlankRecord(const ZoneRec& record)
{
    // Each list must hold exactly one item. A record whose lists hold none or two blank items is
    // not blank, even when every number and text in it is empty.
    const RecordInputs inputs = InputsOf(record);
    return inputs.NightFlowReference.isEmpty() && inputs.MeasureDate.isEmpty() &&
           inputs.AZNP == 0 && inputs.MeasuredMinNF == 0 && inputs.MainsLength == 0 &&
           inputs.NumConnections == 0 && inputs.NumProperties == 0 && inputs.Population == 0 &&
           record.UnMetered.size() == 1 && isBlankItem(record.UnMetered[0]) &&
           record.Metered.size() == 1 && isBlankItem(record.Metered[0]);
}

} // namespace

// Builds the group of four zone facts and the Replace check. Each control is stored in its member
// as it is made, because fillFacts and facts read them later.
QWidget* TfrmLoggerImport::buildFactsPanel()
{
    auto* panel = new QWidget(this);
    auto* box = new QGroupBox(QStringLiteral("Zone facts for the new nights"), panel);
    box->setToolTip(QStringLiteral("Written into every record the import adds or replaces; "
                                   "filled from the zone's last record"));
    MainsLengthEdit = new QDoubleSpinBox(box);
    MainsLengthEdit->setObjectName(QStringLiteral("MainsLengthEdit"));
    MainsLengthEdit->setAccessibleName(QStringLiteral("Mains length in km"));
    // The mains length runs from 0 to 1e6 km in steps of a thousandth, so 12.345 km keeps all its
    // digits.
    MainsLengthEdit->setRange(0, 1e6);
    MainsLengthEdit->setDecimals(3);
    MainsLengthEdit->setSuffix(QStringLiteral(" km"));
    ConnectionsEdit = countEdit(box, "ConnectionsEdit", QStringLiteral("Connections"));
    PropertiesEdit = countEdit(box, "PropertiesEdit", QStringLiteral("Properties"));
    PopulationEdit = countEdit(box, "PopulationEdit", QStringLiteral("Population"));
    ReplaceCheck = new QCheckBox(QStringLiteral("Replace nights alread&y in the zone"), panel);
    ReplaceCheck->setObjectName(QStringLiteral("ReplaceCheck"));
    ReplaceCheck->setToolTip(QStringLiteral("A night replaces the zone's record of its date when "
                                            "that record came from an import (its reference "
                                            "begins with \"logger\"); a typed record never is"));

    auto* grid = new QGridLayout(box);
    const auto label = [box](const QString& caption, QWidget* buddy) {
        auto* made = new QLabel(caption, box);
        made->setBuddy(buddy);
        return made;
    };
    grid->addWidget(label(QStringLiteral("Mains lengt&h"), MainsLengthEdit), 0, 0);
    grid->addWidget(MainsLengthEdit, 0, 1);
    grid->addWidget(label(QStringLiteral("Connection&s"), ConnectionsEdit), 0, 2);
    grid->addWidget(ConnectionsEdit, 0, 3);
    grid->addWidget(label(QStringLiteral("&Properties"), PropertiesEdit), 1, 0);
    grid->addWidget(PropertiesEdit, 1, 1);
    grid->addWidget(label(QStringLiteral("Pop&ulation"), PopulationEdit), 1, 2);
    grid->addWidget(PopulationEdit, 1, 3);
    grid->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(ReplaceCheck);

    // Only a typed change counts as an edit. fillFacts sets m_fillingFacts around its own setValue
    // calls, and once m_factsEdited is set, later fills leave the typed values alone.
    const auto edited = [this] {
        if (!m_fillingFacts)
            m_factsEdited = true;
    };
    connect(MainsLengthEdit, &QDoubleSpinBox::valueChanged, this, edited);
    for (QSpinBox* edit : {ConnectionsEdit, PropertiesEdit, PopulationEdit})
        connect(edit, &QSpinBox::valueChanged, this, edited);
    // Turning Replace on or off redraws the nights and the message from the preview already read,
    // without a new read. While no preview is Current, there is nothing to redraw, so the toggle
    // does nothing.
    connect(ReplaceCheck, &QCheckBox::toggled, this, [this] {
        if (m_state != PreviewState::Current)
            return;
        showNights();
        showPreviewMessage();
    });
    return panel;
}

// The facts of the zone's last record, unless the engineer has typed others since.
void TfrmLoggerImport::fillFacts()
{
    const Zone& zone = m_history.Document().TheZone();
    // An empty zone gives no last record, so the boxes keep their values.
    if (m_factsEdited || zone.Records.empty())
        return;
    // The zone holds its records by pointer, so the last one is dereferenced. Its four facts seed
    // the boxes.
    const ZoneRec& last = *zone.Records.back();
    m_fillingFacts = true;
    MainsLengthEdit->setValue(last.MainsLength);
    ConnectionsEdit->setValue(last.NumConnections);
    PropertiesEdit->setValue(last.NumProperties);
    PopulationEdit->setValue(last.Population);
    m_fillingFacts = false;
}

NightRecordFacts TfrmLoggerImport::facts() const
{
    // The values are read from the boxes at the moment of the call, so typed values and filled
    // values are taken alike.
    NightRecordFacts facts;
    facts.mainsLength = MainsLengthEdit->value();
    facts.connections = ConnectionsEdit->value();
    facts.properties = PropertiesEdit->value();
    facts.population = PopulationEdit->value();
    return facts;
}

ExistingNights TfrmLoggerImport::existingNights() const
{
    return ReplaceCheck->isChecked() ? ExistingNights::Replace : ExistingNights::Keep;
}

// A new zone's one record, still as New made it and touched by no step (one done and undone
// leaves it so): the import takes its place, so that the zone needs no dummy record.
bool TfrmLoggerImport::blankRecordToReplace() const
{
    const TZoneDocument& document = m_history.Document();
    // All four tests must hold. The document has never had a file name, it has exactly one record,
    // the history stands at index 0 (no step done, or every step undone), and that record matches
    // isBlankRecord.
    return document.FileName().isEmpty() && document.RecordCount() == 1 && m_history.index() == 0 &&
           isBlankRecord(*document.ZoneAt(0));
}
