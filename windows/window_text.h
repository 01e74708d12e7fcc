#pragma once

#include <string_view>

// The windows' own words, byte for byte as the operator reads or hears them.
// The engine's texts are in review/messages.h, the forms' captions in their
// .ui files, the Info box's text in main/info_text.cpp.
namespace windows {

// The application's title: it names the program on the task bar and is the
// caption of the error box.
inline constexpr char kApplicationTitle[] = "Quellnor";

// The Info box's caption.
inline constexpr std::string_view kInfoCaption = "Information";

// The error dialog: its caption, its icon's accessible name, its one button.
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kErrorIconName[] = "Error icon";
inline constexpr char kOkButton[] = "OK";
// The default error handler's text for an error that says nothing of itself.
inline constexpr char kUnknownError[] = "Unknown error";

// The log list's marks as a screen reader hears them: "likely match" (with
// kBestLikelyMatch before the reason of the best one) and "settled".
inline constexpr char kLikelyMatch[] = "likely match";
inline constexpr char kBestLikelyMatch[] = ", the best: ";
inline constexpr char kSettled[] = "settled";
// The log list's tooltip: the selected row's reason, and the keys.
inline constexpr char kSelectedRow[] = "Selected row: ";
inline constexpr char kLikelyMatchKeys[] = "Likely matches: Ctrl+Down and Ctrl+Up select the next and previous one "
                                           "(the best first); Ctrl+I tells why the selected row is marked";

} // namespace windows
