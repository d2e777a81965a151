#pragma once

#include <QWidget>

class QEvent;
class QHideEvent;
class QShowEvent;

// Shows a window modeless, or brings it to the front when it is already open.
void ShowForm(QWidget* form);

// What the program's windows do alike, done once here: the first placement, Escape, the show
// step and the activation step. A window created once at start-up is shown and hidden many
// times; it fills itself in those steps.
class TWindowBase : public QWidget
{
    Q_OBJECT

public:
    // Where a window first appears.
    enum class FirstPlace { AsTheSystemPlacesIt, OnMainWindow, OnScreen };

    // Brings the window to the front and runs its activation step, whether or not the window
    // system activates it: when a window hides, the one the user returns to shows the changes
    // at once.
    void ReturnTo();

protected:
    TWindowBase(QWidget* parent, Qt::WindowFlags flags, FirstPlace place);

    // Each time the program shows the window; not when the window system shows it again, as
    // after a minimise.
    virtual void ShowStep() {}
    // Each time the window becomes the active window, except when it becomes active again
    // because a message box that opened over it has closed.
    virtual void ActivateStep() {}
    // Each time the window stops being the active window.
    virtual void DeactivateStep() {}
    // Escape: the window's Cancel or Close; closes the window unless it says otherwise.
    virtual void EscapeStep();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeFirst();
    // The remembered place when it fits the screen the window opens on, else the first place;
    // then, in every case, the whole window on that screen.
    void place();

    FirstPlace m_place;
    bool m_placed = false;
};
