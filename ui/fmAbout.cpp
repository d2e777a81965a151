/*
 * Builds the About dialog with fixed pixel geometry: the constructor places labels, two sunken
 * rules and a close button at absolute positions, then FormCreate replaces the placeholder version
 * text and loads the picture. AboutPicturePath looks for Tap.jpg in a folder, first by its exact
 * name and then by a case-insensitive scan of the folder's files, and LoadPicture applies it to
 * the current directory. Closing only hides the window, so the same instance can be shown again.
 */
#include "ui/fmAbout.h"

#include "ui/uPrompts.h"
#include "ui/uVersion.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

namespace {

// Where a named font is missing, fall back to one with Arial's metrics rather than the system's
// wider default, so the fixed layout keeps its line breaks.
QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    // Pixel sizes rather than point sizes keep the text at the same pixel height as the absolute
    // geometry around it.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void addBottomLine(QWidget* parent, const QString& name, const QRect& box)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // QRect::bottom() is top plus height minus one, so the two-pixel rule fills the box's last two
    // rows: for {115, 90, 261, 11} the bottom is 100 and the rule covers rows 99 and 100.
    line->setGeometry(box.left(), box.bottom() - 1, box.width(), 2);
}

} // namespace

QString AboutPicturePath(const QString& folder)
{
    const QDir dir(folder);
    const QString wanted = QStringLiteral("Tap.jpg");
    // The exact name is tried first; where the file system tells case apart, a name such as
    // "tap.JPG" fails here and is found by the scan below.
    if (dir.exists(wanted))
        return dir.filePath(wanted);
    // Hidden files are listed too, and the list is sorted by name, so when several names differ
    // only in case the first one in that order wins.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    // An empty path tells LoadPicture there is no picture to show.
    return {};
}

TfrmAbout::TfrmAbout(QWidget* parent)
    : TWindowBase(parent,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint,
                  FirstPlace::OnScreen)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About the Korvane Model"));
    // The size is fixed because every child below is placed at absolute coordinates inside it.
    setFixedSize(377, 213);
    // Children that set no font of their own, such as the close button, inherit this one.
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(5, 5, 103, 150);
    Image1->setScaledContents(true);

    const QString engravers = QStringLiteral("EngraversGothic BT");
    auto* title = addLabel(QStringLiteral("Label1"), {110, 11, 266, 31}, QStringLiteral("KORVANE"),
                           pixelFont(QStringLiteral("MS Sans Serif"), 24, true), Qt::AlignHCenter);
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    title->setPalette(red);
    // This text only holds the place: FormCreate overwrites it with VersionText().
    labVersion = addLabel(QStringLiteral("labVersion"), {110, 57, 266, 16},
                          QStringLiteral("(Version 1.5 November 1998)"),
                          pixelFont(QStringLiteral("Arial"), 11), Qt::AlignHCenter);
    addBottomLine(this, QStringLiteral("Bevel1"), {115, 90, 261, 11});
    addLabel(QStringLiteral("Label2"), {115, 110, 237, 22}, QStringLiteral("Korvane Project"),
             pixelFont(engravers, 19, true), Qt::AlignHCenter);
    addLabel(QStringLiteral("Label3"), {112, 136, 169, 17}, QStringLiteral("Design Team"),
             pixelFont(engravers, 16));
    QFont linkFont = pixelFont(QStringLiteral("Arial"), 13);
    linkFont.setItalic(true);
    linkFont.setUnderline(true);
    addLabel(QStringLiteral("Label7"), {232, 136, 137, 17}, QStringLiteral("see Help contents"),
             linkFont, Qt::AlignRight | Qt::AlignTop);
    addBottomLine(this, QStringLiteral("Bevel2"), {6, 160, 365, 6});
    addLabel(QStringLiteral("Label4"), {5, 170, 196, 16}, QStringLiteral("Coding by:"),
             pixelFont(engravers, 13, true));
    addLabel(QStringLiteral("Label5"), {5, 190, 196, 16}, QStringLiteral("The Korvane developers"),
             pixelFont(engravers, 13));

    auto* closeBtn = new QPushButton(QStringLiteral("&Close"), this);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    closeBtn->setGeometry(310, 175, 61, 31);
    connect(closeBtn, &QPushButton::clicked, this, &TfrmAbout::CloseBtnClick);

    // FormCreate uses labVersion and Image1, so it must run after both exist.
    FormCreate();
}

QLabel* TfrmAbout::addLabel(const QString& name, const QRect& geometry, const QString& text,
                            const QFont& font, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment);
    return label;
}

void TfrmAbout::FormCreate()
{
    labVersion->setText(VersionText());
    LoadPicture();
}

// A missing picture is no error; one that does not read as a JPEG image is reported once and
// start-up goes on without it.
void TfrmAbout::LoadPicture()
{
    const QString path = AboutPicturePath(QDir::currentPath());
    if (path.isEmpty())
        return;
    // The format is forced to JPEG and content sniffing is off, so a file under that name in
    // another format fails to read and is reported instead of shown.
    QImageReader reader(path, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        Prompts::showError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reader.errorString()));
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
}

void TfrmAbout::CloseBtnClick()
{
    // Hiding keeps the instance and its loaded picture for the next time it is shown.
    hide();
}
