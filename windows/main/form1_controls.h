#pragma once

// The main window's controls by their role: the names the form gives them
// (Unit1.ui), by which code outside the form finds them.
namespace windows::form1 {

inline constexpr char kTopLine[] = "Edit1";
inline constexpr char kLogList[] = "ListBox1";
inline constexpr char kSelect[] = "Button4";
inline constexpr char kStart[] = "Button1";
inline constexpr char kInfo[] = "Button2";
inline constexpr char kCodeChoice[] = "ComboBox1";
inline constexpr char kChange[] = "Button5";
inline constexpr char kNextNil[] = "Button6";
inline constexpr char kExit[] = "Button3";
inline constexpr char kProgress[] = "ProgressBar1";
inline constexpr char kStatusBar[] = "StatusBar1";
inline constexpr char kScratchList[] = "ListBox2";

} // namespace windows::form1
