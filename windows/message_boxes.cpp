#include "windows/message_boxes.h"

#include "windows/cp1250_text.h"
#include "windows/error_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace windows {

namespace {

// The window that is active, so that the box comes back to it; the given
// owner when the program has none active.
QWidget* OwnerFor(QWidget* owner)
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return owner;
}

// Runs a modal box and gives the keys back to the window and the control
// that had them, as a closed box does on Windows: else no window would be
// active afterwards, and its shortcuts (Ctrl+Z after a failed Change) would
// reach nothing.
int RunModal(QDialog& box)
{
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int result = box.exec();
    // Once the box's own closing has gone through the event loop.
    if (window) {
        QTimer::singleShot(0, window, [window, focus] {
            if (window->isVisible() && !QApplication::activeWindow()) {
                // The window's focus child comes back with it, also one set
                // since the box (the log list after a search).
                if (!window->focusWidget() && focus && focus->isVisible())
                    focus->setFocus(Qt::ActiveWindowFocusReason);
                window->activateWindow();
            }
        });
    }
    return result;
}

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& caption)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, OwnerFor(owner));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    RunModal(box);
}

} // namespace

void ShowInformationBox(QWidget* owner, const QString& text, const QString& caption)
{
    ShowMessageBox(owner, QMessageBox::Information, text, caption);
}

void ShowErrorDialog(QWidget* owner, const QString& text)
{
    ErrorDialog dialog(text, OwnerFor(owner));
    dialog.setWindowModality(Qt::ApplicationModal);
    RunModal(dialog);
}

void ShowErrorBox(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, QMessageBox::Critical, text, QCoreApplication::applicationName());
}

bool ShowQuestionBox(QWidget* owner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, OwnerFor(owner));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return RunModal(box) == QMessageBox::Yes;
}

int ShowChoiceBox(QWidget* owner, const QString& text, const QString& caption, const QStringList& buttons, int escape)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, OwnerFor(owner));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPushButton*> pushButtons;
    for (const QString& name : buttons)
        pushButtons << box.addButton(name, QMessageBox::ActionRole);
    if (!pushButtons.isEmpty())
        box.setDefaultButton(pushButtons.front());
    if (escape >= 0 && escape < pushButtons.size())
        box.setEscapeButton(pushButtons[escape]);
    RunModal(box);
    const int pressed = int(pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return pressed < 0 ? escape : pressed;
}

void MessageBoxes::Information(std::string_view text, std::string_view caption)
{
    if (beforeBox_)
        beforeBox_();
    ShowInformationBox(owner_, DecodeCp1250(text), DecodeCp1250(caption));
}

void MessageBoxes::Error(std::string_view text)
{
    lastError_ = text;
    if (beforeBox_)
        beforeBox_();
    ShowErrorDialog(owner_, DecodeCp1250(text));
}

bool MessageBoxes::Question(std::string_view text, std::string_view caption)
{
    return ShowQuestionBox(owner_, DecodeCp1250(text), DecodeCp1250(caption));
}

int MessageBoxes::Choose(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons,
                         int escape)
{
    QStringList names;
    for (const std::string& name : buttons)
        names << DecodeCp1250(name);
    return ShowChoiceBox(owner_, DecodeCp1250(text), DecodeCp1250(caption), names, escape);
}

} // namespace windows
