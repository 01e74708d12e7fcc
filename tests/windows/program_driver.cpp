/*
 * Builds the program's windows, shows the main one and then acts on them with simulated mouse and
 * key events, finding controls by object name. The constructor also hands over the folder surfaces
 * and waits for the main window, so a test can act right after it. The reading helpers ask
 * different layers, the widgets, the list model or the form's surfaces, so a test can check that
 * these agree.
 */
#include "program_driver.h"

#include "windows/folder/Unit2.h"
#include "windows/main/Unit1.h"
#include "windows/main/form1_controls.h"
#include "windows/main/log_list_model.h"
#include "support/headless_surfaces.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace form1 = windows::form1;

namespace window_testing {

ProgramDriver::ProgramDriver(const ProgramOptions& options)
{
    if (options.currentFolder.empty()) {
        windows = windows::CreateProgramWindows();
    } else {
        // The current folder belongs to the whole process, so it is changed only while the windows
        // are made and put back at once.
        const QString before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(options.currentFolder));
        windows = windows::CreateProgramWindows();
        QDir::setCurrent(before);
    }
    if (options.folderView)
        form().SetFolderSurfaces(&options.folderView->pathText, &options.folderView->directory,
                                 &options.folderView->fileList);
    form().show();
    if (options.active) {
        form().activateWindow();
        // A timeout only warns: the test goes on, with a window that may not have the keyboard.
        if (!QTest::qWaitForWindowActive(&form()))
            qWarning("the main window did not become active");
    } else if (!QTest::qWaitForWindowExposed(&form())) {
        qWarning("the main window was not exposed");
    }
}

QWidget* ProgramDriver::MainWindow() { return windows.main.get(); }
QWidget* ProgramDriver::FolderWindow() { return windows.folder.data(); }

void ProgramDriver::click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void ProgramDriver::click(const char* button)
{
    click(control<QPushButton>(button));
}

void ProgramDriver::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : MainWindow();
    QTest::keyClick(target, key, modifiers);
}

void ProgramDriver::pressByKeys(QWidget* window, QPushButton* button)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("%s did not become active", qPrintable(window->objectName()));
    // Each Tab goes to whatever has the focus by then, so this walks the window's real tab order.
    // A button already focused needs none; one not reached in 20 steps ends the test program
    // below, before Space can press another control.
    for (int tabs = 0; QApplication::focusWidget() != button && tabs < 20; ++tabs)
        key(Qt::Key_Tab);
    if (QApplication::focusWidget() != button)
        qFatal("Tab never reached %s", qPrintable(button->text()));
    key(Qt::Key_Space);
}

QListView* ProgramDriver::logList()
{
    return control<QListView>(form1::kLogList);
}

windows::LogListModel* ProgramDriver::model()
{
    return qobject_cast<windows::LogListModel*>(logList()->model());
}

int ProgramDriver::selectedIndex()
{
    return form().Surfaces().logList->SelectedIndex();
}

int ProgramDriver::selectedRow()
{
    const QModelIndexList rows = logList()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

void ProgramDriver::selectRow(int row)
{
    QListView* list = logList();
    const QModelIndex index = list->model()->index(row, 0);
    // visualRect is in viewport coordinates, so a row out of view is scrolled in first; otherwise
    // the click would land outside the viewport.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

std::vector<bool> ProgramDriver::marks()
{
    std::vector<bool> marked;
    for (int row = 0; row < model()->rowCount(); ++row)
        marked.push_back(model()->IsLikelyMatch(row));
    return marked;
}

bool ProgramDriver::likelyMatch(int row)
{
    // Both signs must be there: a row with only the description or only the bold font gives false.
    const QModelIndex index = logList()->model()->index(row, 0);
    return index.data(Qt::AccessibleDescriptionRole).toString().startsWith(QLatin1String("likely match"))
        && index.data(Qt::FontRole).value<QFont>().bold();
}

QString ProgramDriver::topLine()
{
    return control<QLineEdit>(form1::kTopLine)->text();
}

QString PicturesFolder()
{
    // The default applies only when the variable is unset, and the folder is not created here.
    return qEnvironmentVariable("QUELLNOR_PICTURES",
                                QCoreApplication::applicationDirPath() + QStringLiteral("/pictures"));
}

} // namespace window_testing
