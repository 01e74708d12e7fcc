// The program's peak resident memory, for the memory budget: the two
// windows as the program makes them, shown offscreen, and with "show
// FOLDER" a review started on that folder, so that its first record's
// correspondent log is shown. Prints the peak (VmHWM) in KiB.
//
//   quellnor_memory_probe idle
//   quellnor_memory_probe show FOLDER

#include "windows/main/Unit1.h"
#include "windows/program_start.h"

#include "support/headless_surfaces.h"
#include "platform/file_system.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
    if (!(mode == "idle" && argc == 2) && !(mode == "show" && argc == 3)) {
        std::fprintf(stderr, "usage: %s idle | show FOLDER\n", argv[0]);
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
    if (mode == "show") {
        const std::string folder = argv[2];
        pathText.SetText(folder);
        directory.path = folder;
        fileList.names = platform::ListFiles(folder);
        windows.main->SetFolderSurfaces(&pathText, &directory, &fileList);
        windows.main->ClickStart();
        Settle(*windows.main);
        const review::ViewSurfaces view = windows.main->Surfaces();
        std::printf("lines %d selected %d\n", view.logList->Count(), view.logList->SelectedIndex());
    }
    std::printf("VmHWM %ld\nVmRSS %ld\n", StatusKiB("VmHWM"), StatusKiB("VmRSS"));
    return 0;
}
