// The program's start: the application object, the main window, then the
// folder window (hidden), then the event loop until Exit or the main window
// is closed.

#include "windows/main/Unit1.h"
#include "windows/program_start.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Development and demonstration hook, not a setting of the program: with
// QUELLNOR_SCREENSHOT naming a PNG file, the program saves a picture of its
// main window once it is shown, and ends. It lets a machine without a
// display show the window (under Xvfb).
void SaveScreenshotAndQuitIfAsked(QWidget& window)
{
    const char* path = std::getenv("QUELLNOR_SCREENSHOT");
    if (!path || !*path)
        return;
    const QString file = QString::fromLocal8Bit(path);
    QTimer::singleShot(500, &window, [&window, file] {
        const bool saved = window.grab().save(file, "PNG");
        std::fprintf(stderr, saved ? "Saved a picture of the main window to %s\n" : "Could not save %s\n",
                     file.toLocal8Bit().constData());
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    windows::PrepareApplication(application);
    windows::ProgramWindows windows = windows::CreateProgramWindows();
    windows.main->show();
    SaveScreenshotAndQuitIfAsked(*windows.main);
    return application.exec();
}
