/*
 * Two event filters add keyboard behaviour to a window. One is shared by its push buttons, the
 * other watches the whole application. Both are children of the window, so they are destroyed with
 * it and Qt stops calling them.
 */
#include "windows/window_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolTip>

namespace windows {

namespace {

bool IsPlainEnter(const QKeyEvent& key)
{
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Shift+Enter keeps its own
    // bit and fails.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && IsPlainEnter(*static_cast<QKeyEvent*>(event))) {
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button && button->isEnabled() && button->isVisible()) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Watches the keys on their way to any widget of one window; keeps none.
class EscapeHidesToolTip : public QObject {
public:
    EscapeHidesToolTip(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Escape comes first as ShortcutOverride; a shortcut may then take it, and no KeyPress
        // would follow.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(watched);
            // An application filter also sees other windows' events and objects that are not
            // widgets.
            if (key->key() == Qt::Key_Escape && widget && widget->window() == window_ && QToolTip::isVisible())
                QToolTip::hideText();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

} // namespace

void PressFocusedButtonOnEnter(QWidget* window)
{
    auto* filter = new EnterPressesButton(window);
    // Buttons added after this call get no filter.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

void HideToolTipOnEscape(QWidget* window)
{
    qApp->installEventFilter(new EscapeHidesToolTip(window));
}

} // namespace windows
