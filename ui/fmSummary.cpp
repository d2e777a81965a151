/*
 * Builds the summary report dialog, which holds two date edits for the period, a label giving the
 * span of the zone's dated record, and buttons to print the report or save it as PDF. Each time
 * the window shows, and on a whole-zone change while it is visible, WholeRecordBtnClick resets the
 * period to the first and last points of the zone's trend series. Print and PDF both check the
 * period first. They then build a TSummaryReport from the zone, pressure days and settings as they
 * stand at that moment, and pass its Print to the shared print or PDF helper.
 */
#include "ui/fmSummary.h"

#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "model/uErrors.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/uGuard.h"
#include "ui/uPrint.h"
#include "ui/uSummaryReport.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString dateText(const QDate& date)
{
    // This uses the same format the edits get in FormShow, so the label and error messages read
    // like the edits.
    return date.toString(MeasureDateDisplayFormat(TDateFm::DateSeparator()));
}

// The name becomes the object name and the field becomes the accessible name, and each edit opens
// a calendar popup.
QDateEdit* dateEdit(QWidget* parent, const char* name, const QString& field)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(field);
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TfrmSummary::TfrmSummary(const TZoneDocument& document, QWidget* parent)
    : TWindowBase(parent, Qt::Dialog, FirstPlace::OnMainWindow), m_document(document)
{
    setObjectName(QStringLiteral("frmSummary"));
    setWindowTitle(QStringLiteral("Summary Report"));

    FromEdit = dateEdit(this, "FromEdit", QStringLiteral("Period from"));
    ToEdit = dateEdit(this, "ToEdit", QStringLiteral("Period to"));
    RecordLabel = new QLabel(this);
    RecordLabel->setObjectName(QStringLiteral("RecordLabel"));
    RecordLabel->setWordWrap(true);
    WholeRecordBtn = new QPushButton(QStringLiteral("&Whole record"), this);
    WholeRecordBtn->setObjectName(QStringLiteral("WholeRecordBtn"));
    connect(WholeRecordBtn, &QPushButton::clicked, this, &TfrmSummary::WholeRecordBtnClick);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("&From:"), FromEdit);
    form->addRow(QStringLiteral("&To:"), ToEdit);
    auto* period = new QHBoxLayout();
    period->addLayout(form);
    period->addWidget(WholeRecordBtn, 0, Qt::AlignBottom);
    period->addStretch();

    PrintBtn = new QPushButton(QStringLiteral("&Print..."), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PdfBtn = new QPushButton(QStringLiteral("Save as P&DF..."), this);
    PdfBtn->setObjectName(QStringLiteral("PdfBtn"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    connect(PrintBtn, &QPushButton::clicked, this, Guard(this, &TfrmSummary::PrintBtnClick));
    AddPrintShortcut(this, PrintBtn);
    connect(PdfBtn, &QPushButton::clicked, this, Guard(this, &TfrmSummary::PdfBtnClick));
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(PrintBtn);
    buttons->addWidget(PdfBtn);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RecordLabel);
    layout->addLayout(period);
    layout->addStretch();
    layout->addLayout(buttons);
    // The width is at least 420 pixels; the height comes from the layout's size hint.
    resize(sizeHint().expandedTo(QSize(420, 0)));
    // Another zone brings another record.
    connect(&document, &TZoneDocument::Changed, this, [this](const ZoneChange& change) {
        // Only whole-zone changes reset the period, and only while the window is visible, so a
        // period the user typed survives edits within the same zone. A hidden window is reset by
        // FormShow when it next opens.
        if (change.wholeZone && isVisible())
            WholeRecordBtnClick();
    });
}

void TfrmSummary::FormShow()
{
    // The format is read on every showing, so a date separator changed since the last showing
    // takes effect.
    const QString format = MeasureDateDisplayFormat(TDateFm::DateSeparator());
    FromEdit->setDisplayFormat(format);
    ToEdit->setDisplayFormat(format);
    // Every showing starts from the whole record, so a period chosen in an earlier showing is not
    // kept.
    WholeRecordBtnClick();
    FromEdit->setFocus();
}

void TfrmSummary::WholeRecordBtnClick()
{
    const TrendSeries series = BuildTrendSeries(m_document.TheZone());
    // With no dated points there is no span to show, so both edits fall back to today, which gives
    // a valid one-day period.
    if (series.Points.empty()) {
        RecordLabel->setText(QStringLiteral("The zone has no dated record with real results."));
        FromEdit->setDate(QDate::currentDate());
        ToEdit->setDate(QDate::currentDate());
        return;
    }
    const QDate first = series.Points.front().Date;
    const QDate last = series.Points.back().Date;
    RecordLabel->setText(
        QStringLiteral("Zone %1: the record runs from %2 to %3.")
            .arg(m_document.Constants().ZoneName, dateText(first), dateText(last)));
    FromEdit->setDate(first);
    ToEdit->setDate(last);
}

QDate TfrmSummary::From() const
{
    return FromEdit->date();
}

QDate TfrmSummary::To() const
{
    return ToEdit->date();
}

void TfrmSummary::checkPeriod() const
{
    // Equal dates pass, so a one-day period is accepted. Focus moves to the From edit before the
    // throw, so the user lands on the field to correct.
    if (From() > To()) {
        FromEdit->setFocus();
        throw ConversionError(QStringLiteral("The period starts on %1, after its end on %2.")
                                  .arg(dateText(From()), dateText(To())));
    }
}

QString TfrmSummary::jobTitle() const
{
    return QStringLiteral("Summary of zone %1").arg(m_document.Constants().ZoneName);
}

void TfrmSummary::PrintBtnClick()
{
    // The check runs before the report is built, so a reversed period never reaches
    // TSummaryReport.
    checkPeriod();
    const TSummaryReport summary(m_document.TheZone(), m_document.PressureDays(),
                                 m_document.Settings(), From(), To());
    // The lambda holds a reference to the local summary, so it is only good while this call is
    // running.
    PrintThroughDialog(this, jobTitle(), QPageLayout::Portrait,
                       [&summary](QPrinter& printer) { summary.Print(printer); });
}

void TfrmSummary::PdfBtnClick()
{
    checkPeriod();
    const TSummaryReport summary(m_document.TheZone(), m_document.PressureDays(),
                                 m_document.Settings(), From(), To());
    SaveAsPdf(this, jobTitle(), QPageLayout::Portrait,
              [&summary](QPrinter& printer) { summary.Print(printer); });
}
