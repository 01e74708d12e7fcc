#include "windows/default_error_handler.h"

#include "windows/cp1250_text.h"
#include "windows/message_boxes.h"
#include "windows/window_text.h"

#include <exception>

namespace windows {

std::string WithFullStop(std::string_view text)
{
    std::string shown(text);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.'))
        shown.push_back('.');
    return shown;
}

void HandleError(QWidget* owner, std::string_view text)
{
    ShowErrorBox(owner, DecodeCp1250(WithFullStop(text)));
}

void RunGuarded(QWidget* owner, const std::function<void()>& operation) noexcept
{
    // The box itself may fail (out of memory); then there is nothing left to
    // show it with, and the event loop goes on regardless.
    try {
        try {
            operation();
        } catch (const std::exception& e) {
            HandleError(owner, e.what());
        } catch (...) {
            HandleError(owner, kUnknownError);
        }
    } catch (...) {
    }
}

} // namespace windows
