#pragma once

// The folder window's controls by their role: the names the form gives them
// (Unit2.ui), by which code outside the form finds them.
namespace windows::form2 {

inline constexpr char kPathLabel[] = "Label1";
inline constexpr char kPathText[] = "Edit1";
inline constexpr char kFoldersLabel[] = "Label2";
inline constexpr char kDirectory[] = "DirectoryListBox1";
inline constexpr char kFilesLabel[] = "Label3";
inline constexpr char kFileList[] = "FileListBox1";
inline constexpr char kDriveLabel[] = "Label4";
inline constexpr char kDriveChoice[] = "DriveComboBox2";
inline constexpr char kSelect[] = "Button1";
inline constexpr char kExit[] = "Button2";

} // namespace windows::form2
