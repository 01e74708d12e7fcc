#include "windows/program_start.h"

#include "windows/main/Unit1.h"
#include "windows/folder/Unit2.h"

#include "windows/contrast_style.h"
#include "platform/file_lock.h"

#include <QApplication>
#include <QEventLoop>
#include <QStyleFactory>

namespace windows {

void PrepareApplication(QApplication& application)
{
    application.setApplicationName(QString::fromLatin1(kApplicationTitle));
    // The installed menu entry, quellnor.desktop: desktops take the windows'
    // icon and name from it.
    application.setDesktopFileName(QStringLiteral("quellnor"));
    // Closing the main window ends the program, even with the folder window
    // open (see TForm1::closeEvent); the folder window alone never does.
    application.setQuitOnLastWindowClosed(false);
    // The desktop's style, with a focus ring that every palette shows.
    if (!qobject_cast<ContrastStyle*>(QApplication::style()))
        application.setStyle(new ContrastStyle(QStyleFactory::create(QApplication::style()->name())));
}

ProgramWindows::ProgramWindows() = default;
ProgramWindows::ProgramWindows(ProgramWindows&&) noexcept = default;
ProgramWindows& ProgramWindows::operator=(ProgramWindows&&) noexcept = default;

ProgramWindows::~ProgramWindows()
{
    delete folder.data();
}

ProgramWindows CreateProgramWindows()
{
    // While a lock that another program holds is waited for, the windows
    // go on painting; what the operator types waits for the operation.
    platform::SetLockWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    ProgramWindows windows;
    windows.main = std::make_unique<TForm1>();
    windows.folder = new TForm2(windows.main.get());
    windows.folder->hide();
    windows.main->SetFolderWindow(windows.folder);
    return windows;
}

} // namespace windows
