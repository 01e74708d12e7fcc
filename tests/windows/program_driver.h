#pragma once

#include "windows/program_start.h"

#include <QLatin1String>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QListView;
class QPushButton;

namespace testing_support {
struct HeadlessView;
}
namespace windows {
class LogListModel;
}

// The program's two windows as a window test drives them: made as the
// program's start makes them, the main window shown, controls found by
// their names, keys pressed where the focus is, as the operator does.
namespace window_testing {

struct ProgramOptions {
    // The process's current folder while the windows are made (the folder
    // window starts there); empty to leave it as it is.
    std::string currentFolder = {};
    // Folder surfaces the main window reads in place of the folder window's.
    testing_support::HeadlessView* folderView = nullptr;
    // Waits until the main window has the keyboard, not only until it is
    // on the screen.
    bool active = false;
};

class ProgramDriver {
public:
    explicit ProgramDriver(const ProgramOptions& options = {});

    windows::TForm1& form() { return *windows.main; }

    template <class Control>
    Control* control(QWidget* window, const char* name)
    {
        auto* found = window->findChild<Control*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // A control of the main window, and of the folder window.
    template <class Control>
    Control* control(const char* name) { return control<Control>(MainWindow(), name); }
    template <class Control>
    Control* main(const char* name) { return control<Control>(name); }
    template <class Control>
    Control* folder(const char* name) { return control<Control>(FolderWindow(), name); }

    void click(QPushButton* button);
    void click(const char* button);
    // A key pressed where the focus is (the main window when nothing has it).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Tabs through `window` to `button` and presses it with the space bar.
    void pressByKeys(QWidget* window, QPushButton* button);

    // The log list: the view, its model, the row the engine sees selected,
    // the one row the view shows selected (-1 for none or several), a click
    // on a row, and the rows marked as likely matches.
    QListView* logList();
    windows::LogListModel* model();
    int selectedIndex();
    int selectedRow();
    void selectRow(int row);
    std::vector<bool> marks();
    // Whether the log list marks `row` as a likely match, as the screen
    // reader and the eye see it.
    bool likelyMatch(int row);

    QString topLine();

    windows::ProgramWindows windows;

private:
    QWidget* MainWindow();
    QWidget* FolderWindow();
};

// The folder a test saves its pictures in: QUELLNOR_PICTURES (ctest sets it
// to the build's pictures/), else pictures/ beside the test program, so that
// a test run by hand never leaves a picture in the folder it was run from.
QString PicturesFolder();

} // namespace window_testing
