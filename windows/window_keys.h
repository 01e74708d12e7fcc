#pragma once

class QWidget;

// Keys a desktop user expects in every window of the program.
namespace windows {

// Enter (either key, no modifier) presses the button that has the focus in
// `window`; a shortcut on Ctrl+Enter stays the window's.
void PressFocusedButtonOnEnter(QWidget* window);

// Escape, wherever the focus is in `window`, hides the tooltip shown; the
// key goes on to whatever else takes it.
void HideToolTipOnEscape(QWidget* window);

} // namespace windows
