#pragma once

#include "windows/window_text.h"

#include <QPointer>

#include <memory>

class QApplication;

namespace windows {

class TForm1;
class TForm2;

// Sets up the application object as the program's start needs it.
void PrepareApplication(QApplication& application);

// The program's two windows: the main window (its FormCreate has run), and
// the folder window created after it, hidden and independent of it.
struct ProgramWindows {
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(ProgramWindows&&) noexcept;
    ProgramWindows& operator=(ProgramWindows&&) noexcept;

    std::unique_ptr<TForm1> main;
    // The folder window may dispose of itself when it is closed.
    QPointer<TForm2> folder;
};
ProgramWindows CreateProgramWindows();

} // namespace windows
