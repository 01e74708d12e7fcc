// The program's resident memory, for the memory budgets: the two windows
// as the program makes them, shown offscreen; with "show FOLDER" a review
// started on that folder, so that its first record's correspondent log is
// shown; with "change FOLDER" that, and then Change pressed on the line
// selected. Prints the peak (VmHWM) and the resident memory (VmRSS) in KiB,
// and after a Change its own peak (from the press on) and what it kept.
//
//   quellnor_memory_probe idle
//   quellnor_memory_probe show FOLDER
//   quellnor_memory_probe change FOLDER

#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/program_start.h"

#include "support/headless_surfaces.h"
#include "platform/file_system.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace form1 = windows::form1;

namespace {

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

void Settle(QWidget& window)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "idle" && argc == 2) && !((mode == "show" || mode == "change") && argc == 3)) {
        std::fprintf(stderr, "usage: %s idle | show FOLDER | change FOLDER\n", argv[0]);
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication application(argc, argv);
    windows::PrepareApplication(application);
    windows::ProgramWindows windows = windows::CreateProgramWindows();
    windows.main->show();
    Settle(*windows.main);

    testing_support::HeadlessTextLine pathText;
    testing_support::HeadlessDirectory directory;
    testing_support::HeadlessFileList fileList;
    if (mode != "idle") {
        const std::string folder = argv[2];
        pathText.SetText(folder);
        directory.path = folder;
        fileList.names = platform::ListFiles(folder);
        windows.main->SetFolderSurfaces(&pathText, &directory, &fileList);
        windows.main->ClickStart();
        // The peak takes in the folder's clocks, learnt on a thread of
        // their own in a big folder.
        windows.main->WaitForFolderClocks();
        Settle(*windows.main);
        const review::ViewSurfaces view = windows.main->Surfaces();
        std::printf("lines %d selected %d\n", view.logList->Count(), view.logList->SelectedIndex());
    }
    std::printf("VmHWM %ld\nVmRSS %ld\n", StatusKiB("VmHWM"), StatusKiB("VmRSS"));
    if (mode == "change") {
        // The peak from here on: the high-water mark starts again at the
        // resident memory of now.
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const review::ViewSurfaces view = windows.main->Surfaces();
        const int selected = view.logList->SelectedIndex();
        auto* change = windows.main->findChild<QPushButton*>(QLatin1String(form1::kChange));
        if (!change || selected < 0)
            return 1;
        change->click();
        Settle(*windows.main);
        const std::string_view line = view.logList->At(selected);
        if (line.size() < 4 || line.substr(line.size() - 4) != "CALL")
            return 1;
        std::printf("changed\nChangeVmHWM %ld\nChangeVmRSS %ld\n", StatusKiB("VmHWM"), StatusKiB("VmRSS"));
    }
    return 0;
}
