#pragma once

#include "review/review_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QWidget;

namespace windows {

// The program's modal boxes. Each returns once the operator has closed it.
// Information box: the given caption, the information icon and OK.
void ShowInformationBox(QWidget* owner, const QString& text, const QString& caption);
// Error dialog: see ErrorDialog.
void ShowErrorDialog(QWidget* owner, const QString& text);
// The default error handler's box: the application's title as caption, the
// error icon and OK.
void ShowErrorBox(QWidget* owner, const QString& text);
// Question box: the given caption, the question icon, Yes and No (No is
// what Esc gives); true for Yes.
bool ShowQuestionBox(QWidget* owner, const QString& text, const QString& caption);
// Question box with a button per caption, the first the default; gives the
// index of the button pressed, `escape` for Esc or the title bar's close.
int ShowChoiceBox(QWidget* owner, const QString& text, const QString& caption, const QStringList& buttons, int escape);

// The boxes as the engine sees them; texts are Central European bytes.
class MessageBoxes : public review::MessageSurface {
public:
    explicit MessageBoxes(QWidget* owner) : owner_(owner) {}
    void Information(std::string_view text, std::string_view caption) override;
    void Error(std::string_view text) override;
    bool Question(std::string_view text, std::string_view caption) override;
    int Choose(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons,
               int escape) override;

    // Runs before each box is shown: brings the window up to date beneath it.
    void SetBeforeBox(std::function<void()> beforeBox) { beforeBox_ = std::move(beforeBox); }
    // The text of the last error dialog shown, for the window to tell;
    // ForgetError empties it.
    const std::string& LastError() const { return lastError_; }
    void ForgetError() { lastError_.clear(); }

private:
    QWidget* owner_;
    std::function<void()> beforeBox_;
    std::string lastError_;
};

} // namespace windows
