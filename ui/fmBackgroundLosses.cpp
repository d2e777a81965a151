/*
 * Edits the current record of the zone document held by a TZoneHistory. FormActivate copies the
 * record's inputs and the zone's three loss coefficients into boxes; textChanged signals then
 * recompute the derived boxes as a chain: each count times its coefficient divided by 1000, the
 * sum of the three, the pressure factor from AZNP and BackgroundPCF, and the losses at AZNP. Save
 * reads the input boxes into copies of the record inputs and the constants and hands one
 * EditRecordStep to the history; Cancel only hides. The window refills itself whenever the
 * document changes while it is visible.
 */
#include "ui/fmBackgroundLosses.h"

#include "model/uCalc.h"
#include "model/uValueText.h"
#include "model/uZoneDocument.h"
#include "ui/uBoxValues.h"
#include "ui/uDialogButtons.h"
#include "ui/uGuard.h"
#include "ui/uPrompts.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shown by SaveBtnClick when the document has no current record.
const QString NothingSavedMessage =
    QStringLiteral("There is no measurement record to edit. Nothing was saved.");

const QString PcfHint = QStringLiteral("Pressure Correction Factor");
const QString AznpLossesHint = QStringLiteral("Total Losses @ AZNP");

// A box's hint, followed by why it shows n/a when it does.
QString hintWithGap(const QString& hint, NoValue gap)
{
    // With no gap the tooltip is the hint alone; otherwise the reason text follows on a second
    // line.
    return gap == NoValue::None ? hint : hint + u'\n' + NoValueText(gap);
}

} // namespace

TfrmBackgroundLosses::TfrmBackgroundLosses(TZoneHistory& history, QWidget* parent)
    : TWindowBase(parent, Qt::Dialog, FirstPlace::OnScreen), m_history(history)
{
    setObjectName(QStringLiteral("frmBackgroundLosses"));
    setWindowTitle(QStringLiteral("Background Losses"));
    buildWindow();
    // The size hint can exceed 423 by 303 with wider fonts; expandedTo keeps whichever is larger
    // in each direction, and the window is then fixed at that size.
    setFixedSize(sizeHint().expandedTo(QSize(423, 303)));
    // A hidden window ignores document changes here; ShowStep refills it when it is next shown.
    connect(&history.Document(), &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            FormActivate();
    });
}

// `field` names the box to a screen reader and in a refusal: several boxes share a label, so
// the name says the box's row as well.
QLineEdit* TfrmBackgroundLosses::inputBox(const QString& name, const QString& hint,
                                          const QString& field)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setToolTip(hint);
    box->setAccessibleName(field);
    box->setFixedWidth(90);
    return box;
}

QLineEdit* TfrmBackgroundLosses::derivedField(const QString& name, const QString& hint,
                                              const QString& field)
{
    QLineEdit* box = inputBox(name, hint, field);
    // These boxes are written only by the Change handlers, and SaveBtnClick reads none of them.
    ShowAsDerived(box);
    return box;
}

void TfrmBackgroundLosses::createBoxes()
{
    AZNP = inputBox(QStringLiteral("AZNP"), QStringLiteral("Average Night Zone Pressure"),
                    QStringLiteral("AZNP"));
    MainLength = inputBox(QStringLiteral("MainLength"), QStringLiteral("Mains Length"),
                          QStringLiteral("Mains length (km)"));
    MainLoss = inputBox(QStringLiteral("MainLoss"), QStringLiteral("Mains Loss Coefficient"),
                        QStringLiteral("Mains loss per km (l/km/hr)"));
    MainsLosses =
        derivedField(QStringLiteral("MainsLosses"), QStringLiteral("Total Mains Losses @ 50m"),
                     QStringLiteral("Mains losses at 50 m (m³/hr)"));
    ConnNum = inputBox(QStringLiteral("ConnNum"), QStringLiteral("Number of Connections"),
                       QStringLiteral("Number of connections"));
    ConnLoss = inputBox(QStringLiteral("ConnLoss"), QStringLiteral("Connection Loss Coeffieient"),
                        QStringLiteral("Loss per connection (l/conn/hr)"));
    ConnLosses =
        derivedField(QStringLiteral("ConnLosses"), QStringLiteral("Total Connection Losses @ 50m"),
                     QStringLiteral("Connection losses at 50 m (m³/hr)"));
    PropNum = inputBox(QStringLiteral("PropNum"), QStringLiteral("Number of Properties"),
                       QStringLiteral("Number of properties"));
    PropLoss = inputBox(QStringLiteral("PropLoss"), QStringLiteral("Property Loss Coefficient"),
                        QStringLiteral("Loss per property (l/prop/hr)"));
    PropLosses =
        derivedField(QStringLiteral("PropLosses"), QStringLiteral("Total Property Losses @ 50m"),
                     QStringLiteral("Property losses at 50 m (m³/hr)"));
    Total50m =
        derivedField(QStringLiteral("Total50m"), QStringLiteral("Total Backgound Losses @ 50m"),
                     QStringLiteral("Total losses at 50 m (m³/hr)"));
    PCF = derivedField(QStringLiteral("PCF"), PcfHint,
                       QStringLiteral("Pressure correction factor at AZNP"));
    AZNPLosses = derivedField(QStringLiteral("AZNPLosses"), AznpLossesHint,
                              QStringLiteral("Total losses at AZNP (m³/hr)"));
}

void TfrmBackgroundLosses::buildWindow()
{
    // The boxes must exist before the groups place them and before the connections below.
    createBoxes();
    auto* top = new QHBoxLayout;
    // The stretch gives spare width to the General group while the AZNP panel keeps its own size.
    top->addWidget(buildGeneralGroup(), 1);
    top->addWidget(buildAznpPanel());

    const QString losses = QStringLiteral("Losses (m³/hr)");
    auto* groups = new QGridLayout;
    // A two-by-two grid: mains and property losses on top, connection losses and the total at AZNP
    // below.
    groups->addWidget(
        buildGroup(QStringLiteral("Mains Losses @ 50m"),
                   {QStringLiteral("Length (km)"), QStringLiteral("Loss/km (l/km/hr)"), losses},
                   {MainLength, MainLoss, MainsLosses}),
        0, 0);
    groups->addWidget(
        buildGroup(QStringLiteral("Property Losses @ 50m"),
                   {QStringLiteral("Number"), QStringLiteral("Loss/Prop (l/prop/hr)"), losses},
                   {PropNum, PropLoss, PropLosses}),
        0, 1);
    groups->addWidget(
        buildGroup(QStringLiteral("Connection Losses @ 50m"),
                   {QStringLiteral("Number"), QStringLiteral("Loss/Conn (l/conn/hr)"), losses},
                   {ConnNum, ConnLoss, ConnLosses}),
        1, 0);
    groups->addWidget(buildGroup(QStringLiteral("Total Background Losses at AZNP"),
                                 {QStringLiteral("Total Losses @ 50m"),
                                  QStringLiteral("Pressure Correction Factor"),
                                  QStringLiteral("Total Losses (m³/hr)")},
                                 {Total50m, PCF, AZNPLosses}),
                      1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addWidget(buildButtonStrip());

    // Both factors of each product drive its handler, so editing either refreshes the product.
    connect(MainLength, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::MainsLossChange);
    connect(MainLoss, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::MainsLossChange);
    connect(ConnNum, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::ConnLossChange);
    connect(ConnLoss, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::ConnLossChange);
    connect(PropNum, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::PropLossChange);
    connect(PropLoss, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::PropLossChange);
    // Because setText also emits textChanged, a new mains, connection or property result fires
    // TotalLossChange in turn, and AZNP fires it directly.
    for (QLineEdit* box : {MainsLosses, ConnLosses, PropLosses, AZNP})
        connect(box, &QLineEdit::textChanged, this, &TfrmBackgroundLosses::TotalLossChange);
}

QWidget* TfrmBackgroundLosses::buildGeneralGroup()
{
    auto* group = new QGroupBox(QStringLiteral("General"));
    auto* layout = new QGridLayout(group);
    ZoneLabel = new QLabel(QStringLiteral("Unknown"));
    ZoneLabel->setObjectName(QStringLiteral("ZoneLabel"));
    RefLabel = new QLabel(QStringLiteral("Unknown"));
    RefLabel->setObjectName(QStringLiteral("RefLabel"));
    layout->addWidget(new QLabel(QStringLiteral("Zone Number")), 0, 0);
    layout->addWidget(ZoneLabel, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Reference Number")), 1, 0);
    layout->addWidget(RefLabel, 1, 1);
    layout->setColumnStretch(1, 1);
    return group;
}

QWidget* TfrmBackgroundLosses::buildAznpPanel()
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto* layout = new QVBoxLayout(panel);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("AZNP")));
    layout->addWidget(AZNP);
    layout->addStretch();
    return panel;
}

QGroupBox* TfrmBackgroundLosses::buildGroup(const QString& title, const QStringList& labels,
                                            const QList<QLineEdit*>& boxes)
{
    auto* group = new QGroupBox(title);
    auto* layout = new QGridLayout(group);
    // Labels pair with boxes by row, so labels needs at least as many entries as boxes.
    for (int row = 0; row < boxes.size(); ++row) {
        layout->addWidget(new QLabel(labels[row]), row, 0);
        layout->addWidget(boxes[row], row, 1);
    }
    // The label column takes the spare width and the fixed-width boxes stay aligned on the right.
    layout->setColumnStretch(0, 1);
    return group;
}

QWidget* TfrmBackgroundLosses::buildButtonStrip()
{
    QWidget* strip = SaveCancelStrip(SaveBtn, CancelBtn);
    SaveBtn->setToolTip(QStringLiteral("Saves current edits and closes"));
    CancelBtn->setToolTip(QStringLiteral("Closes dialog without save"));
    connect(SaveBtn, &QPushButton::clicked, this, Guard(this, &TfrmBackgroundLosses::SaveBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmBackgroundLosses::CancelBtnClick);
    return strip;
}

void TfrmBackgroundLosses::ShowStep()
{
    CancelBtn->setFocus();
    FormActivate();
}

void TfrmBackgroundLosses::FormActivate()
{
    const TZoneDocument& document = m_history.Document();
    const ZoneRec* record = document.CurrentZone();
    // Without a current record the boxes keep what they last showed, and the labels stay "Unknown"
    // if nothing was ever filled.
    if (!record)
        return;
    const ZoneConstants& constants = document.Constants();
    ZoneLabel->setText(constants.ZoneName);
    RefLabel->setText(record->NightFlowReference);
    // Values are shown to three decimals, and every derived box is computed from these rounded
    // texts, not from the stored doubles.
    AZNP->setText(FixedText(3, record->AZNP));
    MainLength->setText(FixedText(3, record->MainsLength));
    MainLoss->setText(FixedText(3, constants.MainsLosses));
    // Counts are whole numbers and are shown without decimals.
    ConnNum->setText(QString::number(record->NumConnections));
    ConnLoss->setText(FixedText(3, constants.ConnectionLosses));
    PropNum->setText(QString::number(record->NumProperties));
    PropLoss->setText(FixedText(3, constants.PropertyLosses));
    // An unchanged text emits no change, yet BackgroundPCF may have changed since the last fill.
    MainsLossChange();
    ConnLossChange();
    PropLossChange();
    TotalLossChange();
}

// Each stage works on the values shown on screen, as the user sees them.
void TfrmBackgroundLosses::MainsLossChange()
{
    // Dividing by 1000 turns litres into cubic metres: 10 km at 50 l/km/hr gives 10 × 50 / 1000 =
    // 0.500 m³/hr.
    MainsLosses->setText(
        FixedText(3, FloatValue(MainLength->text()) * FloatValue(MainLoss->text()) / 1000));
}

void TfrmBackgroundLosses::ConnLossChange()
{
    // 200 connections at 3 l/conn/hr give 200 × 3 / 1000 = 0.600 m³/hr.
    ConnLosses->setText(
        FixedText(3, FloatValue(ConnNum->text()) * FloatValue(ConnLoss->text()) / 1000));
}

void TfrmBackgroundLosses::PropLossChange()
{
    // 150 properties at 2 l/prop/hr give 150 × 2 / 1000 = 0.300 m³/hr.
    PropLosses->setText(
        FixedText(3, FloatValue(PropNum->text()) * FloatValue(PropLoss->text()) / 1000));
}

void TfrmBackgroundLosses::TotalLossChange()
{
    // With the examples above the total is 0.500 + 0.600 + 0.300 = 1.400 m³/hr.
    Total50m->setText(FixedText(3, FloatValue(MainsLosses->text()) +
                                       FloatValue(ConnLosses->text()) +
                                       FloatValue(PropLosses->text())));
    // As in the calculation chain, and in the grid: a factor without a real value is n/a, and
    // so are the losses at AZNP worked out from it.
    const double aznp = FloatValue(AZNP->text());
    const double exponent = m_history.Document().Constants().BackgroundPCF;
    const auto factor = static_cast<double>(PressureFactor(aznp, exponent));
    NoValue gap = PressureFactorGap(aznp, exponent);
    if (gap == NoValue::None && !std::isfinite(factor))
        gap = NoValue::Overflow; // finite only in the chain's wider arithmetic
    PCF->setText(ResultText(factor, gap, 3));
    AZNPLosses->setText(gap == NoValue::None
                            ? FixedText(3, FloatValue(Total50m->text()) * FloatValue(PCF->text()))
                            : ResultText(0, gap, 3));
    // The tooltips are reset on every pass, so the reason disappears once the factor has a value
    // again.
    PCF->setToolTip(hintWithGap(PcfHint, gap));
    AZNPLosses->setToolTip(hintWithGap(AznpLossesHint, gap));
}

void TfrmBackgroundLosses::SaveBtnClick()
{
    TZoneDocument& document = m_history.Document();
    const ZoneRec* record = document.CurrentZone();
    // Without a record nothing is stored: the user is told and the window closes.
    if (!record) {
        Prompts::inform(this, NothingSavedMessage);
        hide();
        return;
    }
    // Every box is read before anything is stored: a box that does not convert stores nothing.
    RecordInputs inputs = InputsOf(*record);
    // Starting from copies of the current record inputs and constants leaves every field this
    // dialog does not show, BackgroundPCF among them, as it was.
    ZoneConstants constants = document.Constants();
    inputs.AZNP = RealBoxValue(AZNP);
    inputs.MainsLength = RealBoxValue(MainLength);
    constants.MainsLosses = RealBoxValue(MainLoss);
    inputs.NumConnections = WholeBoxValue(ConnNum);
    constants.ConnectionLosses = RealBoxValue(ConnLoss);
    inputs.NumProperties = WholeBoxValue(PropNum);
    constants.PropertyLosses = RealBoxValue(PropLoss);
    // The index is looked up from the record pointer before the step is handed over, and it names
    // the record in the step's text.
    const int index = document.IndexOfZone(record);
    // The record inputs and the constants travel in one step, so the history holds them as a
    // single edit.
    m_history.Do(new EditRecordStep(
        document, QStringLiteral("Edit background losses of ") + RecordName(document, index), index,
        std::move(inputs), std::move(constants)));
    // The window closes only after the step has been handed to the history.
    hide();
}

void TfrmBackgroundLosses::CancelBtnClick()
{
    // Unsaved box edits are dropped: the next show refills every box from the document.
    hide();
}
