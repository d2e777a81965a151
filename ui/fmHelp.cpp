/*
 * Keeps one help viewer for the whole program and opens the user guide in it at a given page.
 * ShowHelpContext and ShowHelpPage both turn their request into a resource URL and pass it to
 * showGuideAt. showGuideAt loads the guide's resources once, creates the viewer on first use as a
 * child of the caller's top window, then sets the page and shows the window. TfrmHelp wraps a
 * QTextBrowser with Contents, Back, Forward and Close buttons. The Back and Forward buttons are
 * enabled by the browser's history signals, and the window retitles itself from each page's
 * document title.
 */
#include "ui/fmHelp.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The guide's pages live in a static library; make sure the linker keeps them. (Outside any
// namespace: the macro declares the resource's initialiser where it stands.)
static void LoadGuideResources()
{
    // A function-local static is initialised only once, so Q_INIT_RESOURCE runs on the first call
    // and later calls skip it.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(korvane_help);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace {

const QString ContentsPage = QStringLiteral("qrc:/help/index.html");

// The single viewer shared by every caller. QPointer reads null once the window is deleted, so a
// destroyed viewer is rebuilt on the next request.
QPointer<TfrmHelp>& viewer()
{
    static QPointer<TfrmHelp> window;
    return window;
}

// The window at the root of `caller`'s owners: the main window, for any window of the program.
QWidget* mainWindowOf(QWidget* caller)
{
    // Follows parentWidget up to a widget with no parent; a null caller gives null.
    QWidget* root = caller;
    while (root && root->parentWidget())
        root = root->parentWidget();
    return root;
}

void showGuideAt(QWidget* caller, const QUrl& page)
{
    LoadGuideResources();
    QPointer<TfrmHelp>& window = viewer();
    // A viewer is created only when none exists yet or the last one was destroyed.
    if (!window) {
        // A child of the main window, so it ends with the program's other windows.
        QWidget* owner = mainWindowOf(caller);
        window = new TfrmHelp(owner);
        // With no owner nothing else would delete the window, so it deletes itself on close; the
        // QPointer then reads null and the next request builds a new one.
        if (!owner)
            window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The page is set before the window is shown, so a viewer that is already open still moves to
    // the requested page.
    window->ShowPage(page);
    ShowForm(window);
}

} // namespace

QUrl HelpContextPage(int context)
{
    // The guide has one entry point so far: every context opens its contents page.
    Q_UNUSED(context);
    return QUrl(ContentsPage);
}

void ShowHelpContext(QWidget* caller, int context)
{
    showGuideAt(caller, HelpContextPage(context));
}

void ShowHelpPage(QWidget* caller, const QString& page)
{
    // Page names are relative to the guide's resource folder: "logger.html#window" becomes
    // qrc:/help/logger.html#window.
    showGuideAt(caller, QUrl(QStringLiteral("qrc:/help/") + page));
}

TfrmHelp::TfrmHelp(QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::AsTheSystemPlacesIt)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Korvane Help"));
    resize(820, 640);

    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    HelpBrowser->setAccessibleName(QStringLiteral("User guide"));
    // Links are followed inside the viewer itself, and external links are not handed to the
    // desktop's browser.
    HelpBrowser->setOpenExternalLinks(false);
    HelpBrowser->setOpenLinks(true);
    // Relative links and images in the guide's pages resolve against the resource folder.
    HelpBrowser->setSearchPaths({QStringLiteral(":/help")});
    // The stylesheet is optional: if it cannot be opened, the pages show with the browser's
    // default styling.
    QFile style(QStringLiteral(":/help/style.css"));
    if (style.open(QIODevice::ReadOnly))
        HelpBrowser->document()->setDefaultStyleSheet(QString::fromUtf8(style.readAll()));

    ContentsBtn = new QPushButton(QStringLiteral("C&ontents"), this);
    ContentsBtn->setObjectName(QStringLiteral("ContentsBtn"));
    BackBtn = new QPushButton(QStringLiteral("&Back"), this);
    BackBtn->setObjectName(QStringLiteral("BackBtn"));
    ForwardBtn = new QPushButton(QStringLiteral("&Forward"), this);
    ForwardBtn->setObjectName(QStringLiteral("ForwardBtn"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Both start disabled; the backwardAvailable and forwardAvailable connections below turn them
    // on as the browser's history grows.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ContentsBtn);
    buttons->addWidget(BackBtn);
    buttons->addWidget(ForwardBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(HelpBrowser, 1);

    connect(ContentsBtn, &QPushButton::clicked, this, [this] { ShowPage(QUrl(ContentsPage)); });
    connect(BackBtn, &QPushButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(ForwardBtn, &QPushButton::clicked, HelpBrowser, &QTextBrowser::forward);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, BackBtn, &QPushButton::setEnabled);
    connect(HelpBrowser, &QTextBrowser::forwardAvailable, ForwardBtn, &QPushButton::setEnabled);
    // Retitles the window after each navigation; a page without a title keeps the plain title.
    connect(HelpBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = HelpBrowser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Korvane Help")
                                       : QStringLiteral("Korvane Help - ") + title);
    });
}

void TfrmHelp::ShowPage(const QUrl& page)
{
    // Setting the same source again would not move the view, so for the page already shown only
    // its anchor is scrolled to.
    if (HelpBrowser->source() == page)
        HelpBrowser->scrollToAnchor(page.fragment());
    else
        HelpBrowser->setSource(page);
    // Without an anchor the page starts at the top, even when the same page was already open and
    // scrolled down.
    if (!page.hasFragment())
        HelpBrowser->verticalScrollBar()->setValue(0);
}
