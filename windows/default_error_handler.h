#pragma once

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace windows {

// The text as the default error handler shows it: a full stop is added when
// the last character sorts after "." in byte order ("File not found." but
// "List index out of bounds (-1)").
std::string WithFullStop(std::string_view text);

// Shows an error that no handler caught, in the error box.
void HandleError(QWidget* owner, std::string_view text);

// Runs `operation` and hands any error it raises to HandleError, so that no
// exception reaches Qt's event code and the program goes on with the next
// event. Every handler runs its engine call through here.
void RunGuarded(QWidget* owner, const std::function<void()>& operation) noexcept;

} // namespace windows
