#include "ui/fmSplash.h"

#include "ui/uVersion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

TfrmSplash* frmSplash = nullptr;

namespace {

constexpr int ClientWidth = 538;
constexpr int ClientHeight = 327;

// Where a named font is missing, fall back to one with Arial's metrics rather than the system's
// wider default, so the fixed layout keeps its line breaks.
QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    navy.setColor(QPalette::WindowText, Qt::white);
    setPalette(navy);

    const QString arial = QStringLiteral("Arial");
    const QString calibri = QStringLiteral("Calibri");
    addLabel(QStringLiteral("Label1"), 0, 49, QStringLiteral("KORVANE"),
             pixelFont(arial, 29, true));
    addLabel(QStringLiteral("Label6"), 49, 25, QStringLiteral("Korvane Model"),
             pixelFont(calibri, 15, true));
    labVersion = addLabel(QStringLiteral("labVersion"), 74, 42,
                          QStringLiteral("Version x.x, yyyy-mm-dd"), pixelFont(calibri, 13, true));
    addLabel(QStringLiteral("Label7"), 116, 24, QStringLiteral("Developed by the "),
             pixelFont(calibri, 13, true));
    addLabel(QStringLiteral("Label2"), 140, 34, QStringLiteral("KORVANE DEVELOPMENT TEAM"),
             pixelFont(calibri, 16, true));
    addLabel(QStringLiteral("Label8"), 174, 33,
             QStringLiteral("This program may be used and distributed free of charge."),
             pixelFont(calibri, 13));
    addLabel(QStringLiteral("Label10"), 207, 20, QStringLiteral("DISCLAIMER"),
             pixelFont(calibri, 13, true));
    addLabel(QStringLiteral("Label3"), 227, 48,
             QStringLiteral("Every effort has been made to make this program accurate and "
                            "reliable, but neither the Korvane development team nor the "
                            "developers accept liability of any kind from its use."),
             pixelFont(calibri, 13));
    addLabel(QStringLiteral("Label9"), 275, 25,
             QStringLiteral("All users of this program do so entirely at their own risk."),
             pixelFont(arial, 13));
    addLabel(QStringLiteral("Label4"), 300, 26,
             QStringLiteral("For latest updates visit  the Korvane project's source repository"),
             pixelFont(calibri, 13));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
    frmSplash = this;
}

TfrmSplash::~TfrmSplash()
{
    if (frmSplash == this)
        frmSplash = nullptr;
}

QLabel* TfrmSplash::addLabel(const QString& name, int top, int height, const QString& text,
                             const QFont& font)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(0, top, ClientWidth, height);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(font);
    label->installEventFilter(this);
    return label;
}

void TfrmSplash::FormCreate()
{
    labVersion->setText(VersionText());
    Timer1->start();
}

void TfrmSplash::Timer1Timer()
{
    hide();
}

void TfrmSplash::AnyWhereClick()
{
    Timer1Timer();
}

void TfrmSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    Timer1Timer();
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(watched) &&
        watched->parent() == this) {
        AnyWhereClick();
        return true;
    }
    // A message box shown during start-up stays in front, so it can be read and answered.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && !window->isModal())
            keepOnTop();
    }
    return QWidget::eventFilter(watched, event);
}

// Without a window manager that honours "stay on top", a window shown later would cover the
// splash. Raise it again once that window is mapped, that is when the event loop next runs.
void TfrmSplash::keepOnTop()
{
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            raise();
    });
}

void TfrmSplash::showEvent(QShowEvent* event)
{
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void TfrmSplash::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

std::unique_ptr<TfrmSplash> ShowSplashScreen()
{
    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    splash->raise();
    // Paint it now: the event loop runs only after every window has been created. Wait briefly
    // for the window system to map it; clicks wait for the event loop.
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while (!(splash->windowHandle() && splash->windowHandle()->isExposed()) &&
             waited.elapsed() < 300);
    splash->repaint();
    return splash;
}
