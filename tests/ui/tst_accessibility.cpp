/*
 * Checks with QtTest that a screen reader can name what it meets in the program's windows. init
 * builds every form and opens the guide once, so that its window is among the top-level widgets
 * too. The first test walks each top-level window's own controls, skipping popups, tooltips, parts
 * of larger controls, Qt's internal "qt_" widgets and hidden widgets, and lists every control
 * whose spoken name is empty. The second builds a message box for each icon kind through
 * Prompts::createBox and checks that the label holding the icon's picture is spoken as what the
 * icon means.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmHelp.h"
#include "ui/fmMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// A control that the user types into, picks from or presses.
bool isControl(const QWidget* widget)
{
    // These are ruled out before the wider checks below: a scroll bar is a QAbstractSlider and a
    // header view is a QAbstractItemView, so otherwise both would count as controls.
    if (qobject_cast<const QHeaderView*>(widget) || qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QCalendarWidget*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget);
}

// The parts of a control (a spin box's text, a calendar's day table) speak through it.
bool isPartOfAControl(const QWidget* widget)
{
    // Climbs from the parent and stops once the widget reached is a window, so a control in a
    // dialog is never taken for part of a control in the window that owns the dialog.
    for (const QWidget* parent = widget->parentWidget(); parent && !widget->isWindow();
         widget = parent, parent = parent->parentWidget()) {
        if (isControl(parent))
            return true;
    }
    return false;
}

// What a screen reader speaks as the control's name.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // With no accessible interface the name is empty, so the control counts as unnamed; trimming
    // makes a name of only spaces count as empty too.
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        ShowHelpContext(frmMain(), 1); // the guide's window is made on first use
    }
    void cleanup() { DestroyForms(); }

    void everyControlOfEveryWindowHasAName()
    {
        QStringList unnamed;
        int controls = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
                continue;
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                // findChildren also returns the widgets of windows owned by this one; the window()
                // test leaves them to their own pass, so each control is counted once.
                if (widget->window() != window || !isControl(widget) || isPartOfAControl(widget) ||
                    widget->objectName().startsWith("qt_") || !widget->isVisibleTo(window))
                    continue;
                ++controls;
                if (spokenName(widget).isEmpty())
                    unnamed << window->objectName() + u'/' + widget->objectName() + u' ' +
                                   QString::fromLatin1(widget->metaObject()->className());
            }
        }
        // A floor on the count, so the test cannot pass by finding hardly any controls.
        QVERIFY(controls > 60);
        QCOMPARE(unnamed, QStringList());
    }

    void theMessageBoxesSayWhatTheirIconsMean_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("name");
        QTest::newRow("error") << int(QMessageBox::Critical) << "Error";
        QTest::newRow("question") << int(QMessageBox::Question) << "Question";
        QTest::newRow("warning") << int(QMessageBox::Warning) << "Warning";
        QTest::newRow("information") << int(QMessageBox::Information) << "Information";
    }
    void theMessageBoxesSayWhatTheirIconsMean()
    {
        QFETCH(int, icon);
        QFETCH(QString, name);
        const auto box = Prompts::createBox(QMessageBox::Icon(icon), QStringLiteral("Korvane"),
                                            QStringLiteral("Save Changes ?"),
                                            QMessageBox::Yes | QMessageBox::No, frmMain());
        QLabel* picture = nullptr;
        // Only the icon's label carries a pixmap; the text labels are passed over.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                picture = label;
        }
        QVERIFY(picture);
        QCOMPARE(spokenName(picture), name);
    }
};

KORVANE_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
