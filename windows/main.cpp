// The program's start: the application object, the main window, then the
// folder window (hidden), then the event loop until Exit or the main window
// is closed.

#include "windows/folder/Unit2.h"
#include "windows/folder/form2_controls.h"
#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/program_start.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using windows::TForm1;
using windows::TForm2;

namespace form1 = windows::form1;
namespace form2 = windows::form2;

namespace {

bool SavePicture(QWidget& window, const QString& file, const char* what)
{
    const bool saved = window.grab().save(file, "PNG");
    std::fprintf(stderr, saved ? "Saved a picture of the %s to %s\n" : "Could not save the %s's picture %s\n", what,
                 file.toLocal8Bit().constData());
    return saved;
}

// Development and demonstration hook, not a setting of the program: with
// QUELLNOR_SCREENSHOT naming a PNG file, the program saves a picture of its
// main window once it is shown, and ends. It lets a machine without a
// display show the window (under Xvfb). With QUELLNOR_SCREENSHOT_FOLDER
// naming a second PNG file, it first does what an operator does to start a
// review: presses Select, saves the folder window's picture there, presses
// the folder window's Select at the folder the program was started in, and
// then saves the main window showing the first record.
void SaveScreenshotsAndQuitIfAsked(const windows::ProgramWindows& windows)
{
    const char* mainPath = std::getenv("QUELLNOR_SCREENSHOT");
    if (!mainPath || !*mainPath)
        return;
    const char* folderPath = std::getenv("QUELLNOR_SCREENSHOT_FOLDER");
    const QString mainFile = QString::fromLocal8Bit(mainPath);
    const QString folderFile = folderPath ? QString::fromLocal8Bit(folderPath) : QString();
    TForm1* main = windows.main.get();
    const QPointer<TForm2> folder = windows.folder;

    constexpr int kSettleMs = 500;
    QTimer::singleShot(kSettleMs, main, [main, folder, mainFile, folderFile] {
        if (folderFile.isEmpty()) {
            QCoreApplication::exit(SavePicture(*main, mainFile, "main window") ? 0 : 1);
            return;
        }
        auto* select = main->findChild<QPushButton*>(QLatin1String(form1::kSelect), Qt::FindDirectChildrenOnly);
        if (!select || !folder) {
            std::fprintf(stderr, "No Select button or folder window to press\n");
            QCoreApplication::exit(1);
            return;
        }
        select->click();
        QTimer::singleShot(kSettleMs, main, [main, folder, mainFile, folderFile] {
            auto* folderSelect = folder ? folder->findChild<QPushButton*>(QLatin1String(form2::kSelect)) : nullptr;
            if (!folderSelect || !SavePicture(*folder, folderFile, "folder window")) {
                QCoreApplication::exit(1);
                return;
            }
            folderSelect->click();
            QTimer::singleShot(kSettleMs, main, [main, mainFile] {
                QCoreApplication::exit(SavePicture(*main, mainFile, "main window") ? 0 : 1);
            });
        });
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    windows::PrepareApplication(application);
    windows::ProgramWindows windows = windows::CreateProgramWindows();
    windows.main->show();
    SaveScreenshotsAndQuitIfAsked(windows);
    return application.exec();
}
