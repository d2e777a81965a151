#include "ui/uWindowBase.h"

#include "ui/uPrompts.h"
#include "ui/uWindowPlaces.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <functional>

void ShowForm(QWidget* form)
{
    form->show();
    form->raise();
    form->activateWindow();
}

namespace {

// Runs `escape` for an Escape key press that reaches the window unused.
class EscapeWatcher : public QObject
{
public:
    EscapeWatcher(QWidget* window, std::function<void()> escape)
        : QObject(window), m_window(window), m_escape(std::move(escape))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                m_escape();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    std::function<void()> m_escape;
};

} // namespace

// Escape is a shortcut of the window, so that a control which takes the key for itself does not
// keep it from the window; a key press that reaches the window unused, as when the window system
// has not made it the active window, does the same.
TWindowBase::TWindowBase(QWidget* parent, Qt::WindowFlags flags, FirstPlace place)
    : QWidget(parent, flags), m_place(place)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { EscapeStep(); });
    installEventFilter(new EscapeWatcher(this, [this] { EscapeStep(); }));
}

void TWindowBase::ReturnTo()
{
    raise();
    activateWindow();
    ActivateStep();
}

void TWindowBase::EscapeStep()
{
    close();
}

void TWindowBase::placeFirst()
{
    switch (m_place) {
    case FirstPlace::OnMainWindow:
        // The window's owner is the main window; its frame is where the user looks.
        if (const QWidget* owner = parentWidget())
            move(owner->window()->geometry().center() - rect().center());
        break;
    case FirstPlace::OnScreen:
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        break;
    case FirstPlace::AsTheSystemPlacesIt:
        break;
    }
}

void TWindowBase::place()
{
    const QScreen* screen = this->screen();
    if (!screen) {
        placeFirst();
        return;
    }
    const QRect available = screen->availableGeometry();
    const bool resizable = minimumSize() != maximumSize();
    const std::optional<QRect> remembered = RememberedPlace(objectName());
    const QRect rememberedHere =
        remembered ? (resizable ? *remembered : QRect(remembered->topLeft(), size())) : QRect();
    // Places are kept and restored without the frame: move() would place the frame.
    if (remembered && available.contains(rememberedHere)) {
        setGeometry(rememberedHere);
    } else {
        placeFirst();
    }
    // The frame counts too: its title bar must stay on the screen to move the window.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const QRect fitted = FitOnScreen(geometry(), available - frame, resizable);
    if (fitted != geometry())
        setGeometry(fitted);
}

void TWindowBase::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        place();
        m_placed = true;
    }
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ShowStep();
}

void TWindowBase::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        RememberPlace(objectName(), geometry());
}

void TWindowBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow())
        DeactivateStep();
    else if (!Prompts::isReturnFromPrompt(this))
        ActivateStep();
}
