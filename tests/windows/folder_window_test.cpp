// The folder window driven through its real widgets on temporary folders.

#include "windows/folder/Unit2.h"
#include "windows/folder/form2_controls.h"
#include "windows/folder/folder_directory_view.h"
#include "windows/folder/folder_drive_choice.h"
#include "windows/folder/folder_file_list.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "modal_box_catcher.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

using windows::TForm2;
using windows::FolderDirectoryView;
using windows::FolderWindowSources;

using testing_support::TempFolder;
using window_testing::ModalBoxCatcher;

namespace form2 = windows::form2;

namespace {

QStringList Entries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

int RowOf(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

// A contest folder: logs in mixed case, a hidden file, a folder of its own
// that the file list leaves out, and hidden and ordinary subfolders.
void MakeContest(const TempFolder& temp, const std::string& under)
{
    const std::string base = under.empty() ? "" : under + "/";
    temp.Write(base + "Zulu.log", "z\r\n");
    temp.Write(base + "alpha.cbr", "a\r\n");
    temp.Write(base + "Bravo.LOG", "b\r\n");
    temp.Write(base + "notes.txt", "n\r\n");
    temp.Write(base + ".hidden.log", "h\r\n");
    temp.MakeFolder(base + "missed");
    temp.MakeFolder(base + "Archive");
    temp.MakeFolder(base + ".git");
    temp.Write(base + "missed/q1aa.err", "Q2BB\r\n");
    temp.Write(base + "Archive/old.log", "o\r\n");
}

// A mount table with the temporary folder's volumes and some the window
// must leave out.
std::string MountTable(const TempFolder& temp, const std::vector<std::string>& lines)
{
    std::string text = "proc /proc proc rw 0 0\nsysfs /sys sysfs rw 0 0\ntmpfs /dev/shm tmpfs rw 0 0\n"
                       "/dev/vda / ext4 rw 0 0\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return temp.Write(".mounts", text);
}

void DoubleClick(QListWidget* list, int row)
{
    QVERIFY(row >= 0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void SavePicture(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUELLNOR_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(window->grab().save(folder + "/" + name));
}

// A path below the temporary folder as the folder window joins it: "/"
// between the parts, on Windows "\\".
std::string In(const TempFolder& temp, std::string_view below)
{
    std::string path = temp.path();
    for (size_t from = 0; from <= below.size();) {
        const size_t to = std::min(below.find('/', from), below.size());
        path = platform::SubfolderOf(path, below.substr(from, to - from));
        from = to + 1;
    }
    return path;
}

// The error a folder gone from under the window gives: on Windows the path
// is not found (3), elsewhere there is no such entry (2).
#if defined(_WIN32)
const QString kGoneFolderError = QStringLiteral("I/O error 3.");
#else
const QString kGoneFolderError = QStringLiteral("I/O error 2.");
#endif

QString Q(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

class FolderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutAndCaptions();
    void viewsAreEmptyUntilFirstShowing();
    void firstShowingFillsViewsWithStartFolder();
    void startFolderIsTheProcessCurrentFolder();
    void enteringFolders_data();
    void enteringFolders();
    void goingUpTheWay();
    void directoryViewChangeEvents();
    void drivePathEndsInSlash_data();
    void drivePathEndsInSlash();
    void drivesOfTheMountTable();
    void drivesOfTheSystem();
    void driveThatCannotBeEntered();
    void folderThatCannotBeEntered();
    void startFolderThatCannotBeRead();
    void fileListIsReadAgainForAnotherFolder();
    void fileNamesKeepTheirBytes();
    void foldersDifferingInCaseAreTwo();
    void typedPathTextDoesNotMoveTheView();
    void exitHidesAndKeepsEverything();
    void closingFromTitleBarAndShowingAgain();
};

void FolderWindowTest::layoutAndCaptions()
{
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();

    QCOMPARE(form.windowTitle(), QString::fromUtf8("Wybór katalogu - stacje polskie"));
    QCOMPARE(form.size(), QSize(449, 332));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Place {
        const char* name;
        QRect rect;
        QString caption;
    };
    const Place places[] = {
        {form2::kPathLabel, {8, 8, 74, 13}, "Selected folder:"},
        {form2::kPathText, {8, 24, 433, 21}, {}},
        {form2::kFoldersLabel, {8, 56, 34, 13}, "Folders"},
        {form2::kDirectory, {8, 72, 225, 209}, {}},
        {form2::kFilesLabel, {240, 56, 24, 13}, "Files:"},
        {form2::kFileList, {240, 72, 201, 217}, {}},
        {form2::kDriveLabel, {8, 288, 25, 13}, "Drive"},
        {form2::kDriveChoice, {8, 304, 225, 19}, {}},
        {form2::kSelect, {240, 296, 97, 28}, "Select"},
        {form2::kExit, {344, 296, 99, 28}, "Exit"},
    };
    for (const Place& place : places) {
        auto* widget = form.findChild<QWidget*>(place.name);
        QVERIFY2(widget, place.name);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Labels size themselves to their captions, none cut short.
            QCOMPARE(label->pos(), place.rect.topLeft());
            QCOMPARE(label->text(), place.caption);
            QVERIFY(label->width() >= label->sizeHint().width());
            continue;
        }
        QCOMPARE(widget->geometry(), place.rect);
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QCOMPARE(button->text(), place.caption);
    }

    // Tab order: directory view, drive, Select, Exit, file list, path text.
    const QStringList order = {form2::kDirectory, form2::kDriveChoice, form2::kSelect,
                               form2::kExit,      form2::kFileList,    form2::kPathText};
    for (int i = 0; i < order.size(); ++i) {
        QWidget* next = form.findChild<QWidget*>(order[i])->nextInFocusChain();
        while (!order.contains(next->objectName()))
            next = next->nextInFocusChain();
        QCOMPARE(next->objectName(), order[(i + 1) % order.size()]);
    }
    for (const char* label : {form2::kPathLabel, form2::kFoldersLabel, form2::kFilesLabel, form2::kDriveLabel})
        QCOMPARE(form.findChild<QWidget*>(label)->focusPolicy(), Qt::NoFocus);

    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.FileListBox1()->font().pixelSize(), 11);

    // Grey file names: the classic grey, not Qt's lighter "gray".
    const QColor text = form.FileListBox1()->palette().color(QPalette::Text);
    QCOMPARE(text.name(), QStringLiteral("#808080"));

    // The first focus is where the tab order starts, once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.DirectoryListBox1());

    // Centred on the desktop the first time.
    const QRect area = form.screen()->availableGeometry();
    // (The frame is not known before the first showing: a few pixels' leeway.)
    const QString placed = QStringLiteral("frame centred at %1,%2, area's centre %3,%4")
                               .arg(form.frameGeometry().center().x())
                               .arg(form.frameGeometry().center().y())
                               .arg(area.center().x())
                               .arg(area.center().y());
    QVERIFY2(qAbs(form.frameGeometry().center().x() - area.center().x()) <= 4, qPrintable(placed));
    QVERIFY2(qAbs(form.frameGeometry().center().y() - area.center().y()) <= 4, qPrintable(placed));

    SavePicture(&form, "folder_window.png");
}

void FolderWindowTest::viewsAreEmptyUntilFirstShowing()
{
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});

    // The form's own text is cleared at creation; nothing is read yet.
    QVERIFY(form.PathText().IsEmpty());
    QCOMPARE(form.Edit1()->text(), QString());
    QCOMPARE(form.FileList().Count(), 0);
    QCOMPARE(form.DirectoryListBox1()->count(), 0);
    QCOMPARE(form.DriveComboBox2()->count(), 0);
    QVERIFY_THROWS_EXCEPTION(platform::ListIndexError, form.FileList().At(0));
}

void FolderWindowTest::firstShowingFillsViewsWithStartFolder()
{
    TempFolder temp;
    MakeContest(temp, "contest");
    const std::string start = In(temp, "contest");
    TForm2 form(nullptr, FolderWindowSources{start, MountTable(temp, {})});
    form.ShowOrRaise();

    QCOMPARE(form.PathText().Text(), start);
    QCOMPARE(form.Edit1()->text(), Q(start));
    QCOMPARE(form.Directory().Path(), start);

    // Ordinary files only, hidden ones left out, ordered ignoring case.
    const std::vector<std::string> files = {"alpha.cbr", "Bravo.LOG", "notes.txt", "Zulu.log"};
    QCOMPARE(form.FileListBox1()->Names(), files);
    QCOMPARE(form.FileList().Count(), 4);
    QCOMPARE(form.FileList().At(1), "Bravo.LOG");
    QVERIFY_THROWS_EXCEPTION(platform::ListIndexError, form.FileList().At(4));
    QCOMPARE(Entries(form.FileListBox1()), QStringList({"alpha.cbr", "Bravo.LOG", "notes.txt", "Zulu.log"}));

    // The directory view: "/", the folders on the way, the current folder
    // selected, then its subfolders without hidden ones, ignoring case.
    // (On Windows the root is the start folder's drive, such as "C:\\".)
    const FolderDirectoryView* view = form.DirectoryListBox1();
    const std::string root = platform::RootOf(start);
    QStringList expected = {Q(root)};
    for (const std::string& part : platform::PartsBelow(root, start))
        expected << Q(part);
    const int current = int(expected.size()) - 1;
    expected << "Archive" << "missed";
    QCOMPARE(Entries(view), expected);
    QCOMPARE(view->currentRow(), current);
    QCOMPARE(view->EntryFolder(current), start);
    QCOMPARE(view->EntryFolder(current + 1), In(temp, "contest/Archive"));
    QCOMPARE(view->EntryFolder(0), root);

    // The drive choice shows the start folder's volume.
    QCOMPARE(form.DriveComboBox2()->Drive(), root);
}

void FolderWindowTest::startFolderIsTheProcessCurrentFolder()
{
    TempFolder temp;
    MakeContest(temp, "");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Q(temp.path())));
    TForm2 form(nullptr);
    QVERIFY(QDir::setCurrent(before));

    // Captured at creation: changing the current folder later changes nothing.
    QCOMPARE(form.StartFolder(), temp.path());
    form.ShowOrRaise();
    QCOMPARE(form.PathText().Text(), temp.path());
    QCOMPARE(form.FileList().Count(), 4);
}

void FolderWindowTest::enteringFolders_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("enters");
    QTest::newRow("single click selects only") << "click" << false;
    QTest::newRow("double-click enters") << "double-click" << true;
    QTest::newRow("Enter enters") << "enter" << true;
    QTest::newRow("keypad Enter enters") << "keypad-enter" << true;
}

void FolderWindowTest::enteringFolders()
{
    QFETCH(QString, how);
    QFETCH(bool, enters);

    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();
    FolderDirectoryView* view = form.DirectoryListBox1();
    const int row = RowOf(view, "Archive");
    QVERIFY(row > 0);

    if (how == "click") {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(row)).center());
        QCOMPARE(view->currentRow(), row);
    } else if (how == "double-click") {
        DoubleClick(view, row);
    } else {
        view->setFocus();
        view->setCurrentRow(row);
        if (how == "keypad-enter")
            QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::keyClick(view, Qt::Key_Return);
    }

    const std::string archive = In(temp, "Archive");
    if (enters) {
        QCOMPARE(form.PathText().Text(), archive);
        QCOMPARE(form.Directory().Path(), archive);
        QCOMPARE(form.FileListBox1()->Names(), std::vector<std::string>{"old.log"});
        QCOMPARE(Entries(view).last(), QString("Archive")); // no subfolders below
        QCOMPARE(view->currentRow(), view->count() - 1);
    } else {
        QCOMPARE(form.PathText().Text(), temp.path());
        QCOMPARE(form.Directory().Path(), temp.path());
        QCOMPARE(form.FileList().Count(), 4);
    }
}

void FolderWindowTest::goingUpTheWay()
{
    TempFolder temp;
    MakeContest(temp, "a/b");
    TForm2 form(nullptr, FolderWindowSources{In(temp, "a/b"), MountTable(temp, {})});
    form.ShowOrRaise();
    FolderDirectoryView* view = form.DirectoryListBox1();

    // Double-clicking a folder on the way down goes up to it.
    DoubleClick(view, RowOf(view, "a"));
    QCOMPARE(form.PathText().Text(), In(temp, "a"));
    QCOMPARE(form.FileList().Count(), 0);
    QCOMPARE(Entries(view).last(), QString("b"));

    // Double-clicking the current folder changes nothing.
    const int current = view->currentRow();
    form.PathText().SetText("typed");
    DoubleClick(view, current);
    QCOMPARE(form.PathText().Text(), "typed");
}

void FolderWindowTest::directoryViewChangeEvents()
{
    TempFolder temp;
    MakeContest(temp, "");
    const std::string vol = temp.MakeFolder("vol");
    FolderDirectoryView view;
    int changes = 0;
    view.onChange = [&] { ++changes; };

    const std::string root = platform::RootOf(temp.path());
    view.Create(root, temp.path()); // its window is made: no event
    QCOMPARE(changes, 0);
    view.SetDirectory(temp.path()); // its own folder: nothing happens
    QCOMPARE(changes, 0);
    view.SetDirectory(In(temp, "Archive"));
    QCOMPARE(changes, 1);
    view.Update(); // rebuilt: an event in any case
    QCOMPARE(changes, 2);
    view.SetDrive(root); // the drive it is on: it stays where it is
    QCOMPARE(changes, 2);
    QCOMPARE(view.Folder(), In(temp, "Archive"));
    view.SetDrive(vol); // another drive: to its root
    QCOMPARE(changes, 3);
    QCOMPARE(view.Path(), platform::WithTrailingSeparator(vol));
    QVERIFY_THROWS_EXCEPTION(platform::IoError, view.SetDirectory(platform::SubfolderOf(vol, "missing")));
    QCOMPARE(changes, 3);
    QCOMPARE(view.Path(), platform::WithTrailingSeparator(vol));
}

void FolderWindowTest::drivePathEndsInSlash_data()
{
    QTest::addColumn<bool>("mountedVolume");
    QTest::newRow("volume mounted on a folder") << true;
    QTest::newRow("the system's root") << false;
}

void FolderWindowTest::drivePathEndsInSlash()
{
    QFETCH(bool, mountedVolume);
#if defined(_WIN32)
    if (mountedVolume)
        QSKIP("a volume mounted on a folder comes from the mount table, which Windows does not have");
#endif

    TempFolder temp;
    MakeContest(temp, "vol/logs");
    temp.Write("vol/root.log", "r\r\n");
    const std::string volume = In(temp, "vol");
    const std::string mounts = MountTable(temp, {"/dev/sdz1 " + volume + " vfat rw 0 0"});
    TForm2 form(nullptr,
                FolderWindowSources{In(temp, "vol/logs"), mountedVolume ? mounts : In(temp, "no-mount-table")});
    form.ShowOrRaise();
    FolderDirectoryView* view = form.DirectoryListBox1();

    // Below the root: no trailing "/".
    QCOMPARE(form.PathText().Text(), In(temp, "vol/logs"));
    QCOMPARE(form.Directory().Path(), In(temp, "vol/logs"));

    // The root's path ends in its separator ("/", "C:\\").
    DoubleClick(view, 0);
    const std::string root = mountedVolume ? volume + "/" : platform::RootOf(volume);
    QCOMPARE(form.PathText().Text(), root);
    QCOMPARE(form.Directory().Path(), root);
    QCOMPARE(view->currentRow(), 0);
    QCOMPARE(view->item(0)->text(), mountedVolume ? Q(volume) : Q(root));
    if (mountedVolume) {
        QCOMPARE(form.FileListBox1()->Names(), std::vector<std::string>{"root.log"});
        // A file joined to the root's path has a doubled "/", which opens.
        QVERIFY(platform::FileExists(platform::JoinPath(form.Directory().Path(), form.FileList().At(0))));
    }
}

void FolderWindowTest::drivesOfTheMountTable()
{
#if defined(_WIN32)
    QSKIP("the drives come from the mount table, which Windows does not have");
#endif
    TempFolder temp;
    MakeContest(temp, "");
    const std::string usb = temp.MakeFolder("media/usb stick");
    const std::string disc = temp.MakeFolder("cdrom");
    const std::string share = temp.MakeFolder("share");
    temp.Write("resolv.conf", "nameserver\n");
    const std::string mounts = MountTable(
        temp, {"/dev/sdz1 " + temp.path() + "/media/usb\\040stick vfat rw 0 0", "/dev/sr0 " + disc + " iso9660 ro 0 0",
               "server:/export " + share + " nfs4 rw 0 0", "/dev/vda " + temp.path() + "/resolv.conf ext4 rw 0 0",
               "cgroup2 " + temp.path() + "/cg cgroup2 rw 0 0"});
    TForm2 form(nullptr, FolderWindowSources{temp.path(), mounts});
    form.ShowOrRaise();

    // Pseudo file systems, system folders and files bound into place are left out.
    std::vector<std::string> roots;
    for (const auto& volume : form.DriveComboBox2()->Volumes())
        roots.push_back(volume.root);
    const std::vector<std::string> expected = {"/", disc, usb, share};
    QCOMPARE(roots, expected);
    QCOMPARE(form.DriveComboBox2()->count(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY(!form.DriveComboBox2()->itemIcon(i).isNull());

    // Choosing a drive moves every view to its root in one go.
    QVERIFY(form.DriveComboBox2()->ChooseDrive(usb));
    QCOMPARE(form.PathText().Text(), usb + "/");
    QCOMPARE(form.Directory().Path(), usb + "/");
    QCOMPARE(form.FileList().Count(), 0);
    QCOMPARE(Entries(form.DirectoryListBox1()), QStringList{Q(usb)});

    // Back to the start folder's drive: its root, not the start folder.
    QVERIFY(form.DriveComboBox2()->ChooseDrive("/"));
    QCOMPARE(form.PathText().Text(), "/");
    QCOMPARE(form.DirectoryListBox1()->currentRow(), 0);
}

void FolderWindowTest::drivesOfTheSystem()
{
#if !defined(_WIN32)
    QSKIP("the drives of Windows' own list; elsewhere the mount table's cases cover them");
#else
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path()});
    form.ShowOrRaise();

    // Each a drive letter's root, "C:\\" say, in the order of the letters;
    // the temporary folder's among them, and shown.
    std::vector<std::string> roots;
    for (const auto& volume : form.DriveComboBox2()->Volumes())
        roots.push_back(volume.root);
    const std::string own = platform::RootOf(temp.path());
    QVERIFY(std::find(roots.begin(), roots.end(), own) != roots.end());
    QVERIFY(std::is_sorted(roots.begin(), roots.end()));
    for (const std::string& root : roots) {
        QCOMPARE(root.size(), size_t(3));
        QCOMPARE(root.substr(1), std::string(":\\"));
    }
    QCOMPARE(form.DriveComboBox2()->count(), int(roots.size()));
    QCOMPARE(form.DriveComboBox2()->Drive(), own);

    // Another drive moves every view to its root in one go.
    std::string other;
    for (const std::string& root : roots)
        if (other.empty() && root != own)
            other = root;
    if (other.empty())
        QSKIP("the system has one drive only");
    QVERIFY(form.DriveComboBox2()->ChooseDrive(other));
    QCOMPARE(form.PathText().Text(), other);
    QCOMPARE(form.Directory().Path(), other);
    QCOMPARE(form.DirectoryListBox1()->item(0)->text(), Q(other));
    QCOMPARE(form.DirectoryListBox1()->currentRow(), 0);

    // Back to the start folder's drive: its root, not the start folder.
    QVERIFY(form.DriveComboBox2()->ChooseDrive(own));
    QCOMPARE(form.PathText().Text(), own);
    QCOMPARE(form.DirectoryListBox1()->currentRow(), 0);
#endif
}

void FolderWindowTest::driveThatCannotBeEntered()
{
#if defined(_WIN32)
    QSKIP("its drives come from a mount table, which Windows does not have");
#endif
    TempFolder temp;
    MakeContest(temp, "");
    const std::string gone = In(temp, "gone");
    const std::string vol = temp.MakeFolder("vol");
    const std::string mounts = MountTable(temp, {"/dev/sdy1 " + gone + " ext4 rw 0 0", "/dev/sdx1 " + vol + " ext4 rw 0 0"});
    TForm2 form(nullptr, FolderWindowSources{temp.path(), mounts});
    form.ShowOrRaise();
    QCOMPARE(form.DriveComboBox2()->Drive(), "/");

    ModalBoxCatcher catcher;
    QVERIFY(form.DriveComboBox2()->ChooseDrive(gone));
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, kGoneFolderError);
    QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(catcher.boxes[0].caption, QCoreApplication::applicationName());

    // The drive choice shows the new drive; the views keep the previous folder.
    QCOMPARE(form.DriveComboBox2()->Drive(), gone);
    QCOMPARE(form.PathText().Text(), temp.path());
    QCOMPARE(form.Directory().Path(), temp.path());
    QCOMPARE(form.FileList().Count(), 4);

    // A readable drive brings them back in line.
    QVERIFY(form.DriveComboBox2()->ChooseDrive(vol));
    QCOMPARE(form.PathText().Text(), vol + "/");
    QCOMPARE(form.FileList().Count(), 0);
    QCOMPARE(catcher.boxes.size(), 1);
}

void FolderWindowTest::folderThatCannotBeEntered()
{
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();
    FolderDirectoryView* view = form.DirectoryListBox1();

    // The folder goes away after the view listed it.
    std::filesystem::remove_all(In(temp, "Archive"));
    ModalBoxCatcher catcher;
    DoubleClick(view, RowOf(view, "Archive"));
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, kGoneFolderError);
    QCOMPARE(form.PathText().Text(), temp.path());
    QCOMPARE(form.Directory().Path(), temp.path());
    QCOMPARE(form.FileList().Count(), 4);
    QVERIFY(RowOf(view, "Archive") > 0);
}

void FolderWindowTest::startFolderThatCannotBeRead()
{
    TempFolder temp;
    MakeContest(temp, "");
    const std::string vol = temp.MakeFolder("vol");
    TForm2 form(nullptr, FolderWindowSources{In(temp, "gone"), MountTable(temp, {"/dev/sdx1 " + vol + " ext4 rw 0 0"})});
    ModalBoxCatcher catcher;
    form.ShowOrRaise();

    // One error box; nothing is shown, so Select would refuse.
    QCOMPARE(catcher.boxes.size(), 1);
    QCOMPARE(catcher.boxes[0].text, kGoneFolderError);
    QVERIFY(form.PathText().IsEmpty());
    QCOMPARE(form.FileList().Count(), 0);

    // Choosing a drive brings the views up (on Windows one of the system's
    // own drives other than the temporary folder's).
#if defined(_WIN32)
    std::string drive;
    for (const auto& volume : form.DriveComboBox2()->Volumes())
        if (drive.empty() && volume.root != platform::RootOf(temp.path()))
            drive = volume.root;
    if (drive.empty())
        QSKIP("the system has one drive only");
#else
    const std::string drive = vol;
#endif
    QVERIFY(form.DriveComboBox2()->ChooseDrive(drive));
    QCOMPARE(form.PathText().Text(), platform::WithTrailingSeparator(drive));
    QCOMPARE(form.DirectoryListBox1()->currentRow(), 0);
#if !defined(_WIN32)
    QCOMPARE(form.DirectoryListBox1()->count(), 1);
#endif
    QCOMPARE(catcher.boxes.size(), 1);
}

void FolderWindowTest::fileListIsReadAgainForAnotherFolder()
{
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();
    QCOMPARE(form.FileList().Count(), 4);

    // A file that arrives later is seen once the list has been pointed at
    // another folder and back.
    temp.Write("late.log", "l\r\n");
    FolderDirectoryView* view = form.DirectoryListBox1();
    const QString name = Q(std::filesystem::path(temp.path()).filename().string());
    DoubleClick(view, view->currentRow() - 1);
    QCOMPARE(form.PathText().Text(), std::filesystem::path(temp.path()).parent_path().string());
    DoubleClick(view, RowOf(view, name));
    QCOMPARE(form.PathText().Text(), temp.path());
    QCOMPARE(form.FileList().Count(), 5);
    QCOMPARE(form.FileList().At(2), "late.log");
}

void FolderWindowTest::fileNamesKeepTheirBytes()
{
#if defined(_WIN32)
    QSKIP("Windows names are wide text, read in code page 1250: a name of UTF-8 bytes is not there");
#endif
    TempFolder temp;
    // "łódź.log" in Windows-1250, which is not UTF-8; then the same in UTF-8.
    const std::string cp1250 = "\xB3\xF3\x64\x9F.log";
    const std::string utf8 = "\xC5\x82\xC3\xB3\x64\xC5\xBA.cbr";
    temp.Write(cp1250, "cp\r\n");
    temp.Write(utf8, "u8\r\n");
    temp.MakeFolder("\xB3\xF3\x64\x9F");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();

    QCOMPARE(form.FileList().Count(), 2);
    const std::string first = form.FileList().At(0), second = form.FileList().At(1);
    const std::string raw = first == cp1250 ? first : second;
    QCOMPARE(raw, cp1250);
    // Both shown as "łódź": the one as UTF-8, the other as Central European text.
    QCOMPARE(Entries(form.FileListBox1()), QStringList({QString::fromUtf8("łódź.log"), QString::fromUtf8("łódź.cbr")}));
    std::ifstream opened(platform::JoinPath(form.Directory().Path(), raw), std::ios::binary);
    QVERIFY(opened.is_open());

    // A folder of such a name is entered by its bytes too.
    FolderDirectoryView* view = form.DirectoryListBox1();
    QCOMPARE(view->item(view->count() - 1)->text(), QString::fromUtf8("łódź"));
    DoubleClick(view, view->count() - 1);
    QCOMPARE(form.Directory().Path(), In(temp, "\xB3\xF3\x64\x9F"));
    QCOMPARE(form.Edit1()->text(), Q(temp.path()) + QString::fromUtf8("/łódź"));
    QCOMPARE(form.PathText().Text(), In(temp, "\xB3\xF3\x64\x9F"));
}

void FolderWindowTest::foldersDifferingInCaseAreTwo()
{
#if defined(_WIN32)
    QSKIP("Windows file systems take two names differing only in case for one");
#endif
    TempFolder temp;
    temp.Write("Logs/upper.log", "u\r\n");
    temp.Write("logs/lower.log", "l\r\n");
    TForm2 form(nullptr, FolderWindowSources{In(temp, "Logs"), MountTable(temp, {})});
    form.ShowOrRaise();
    QCOMPARE(form.FileListBox1()->Names(), std::vector<std::string>{"upper.log"});

    // Up, then into the other folder: its own files, read afresh.
    FolderDirectoryView* view = form.DirectoryListBox1();
    DoubleClick(view, view->currentRow() - 1);
    DoubleClick(view, RowOf(view, "logs"));
    QCOMPARE(form.PathText().Text(), In(temp, "logs"));
    QCOMPARE(form.FileListBox1()->Names(), std::vector<std::string>{"lower.log"});
}

void FolderWindowTest::typedPathTextDoesNotMoveTheView()
{
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();

    form.Edit1()->clear();
    QTest::keyClicks(form.Edit1(), "/elsewhere");
    QCOMPARE(form.PathText().Text(), "/elsewhere");
    QCOMPARE(form.Directory().Path(), temp.path());

    // The next change of folder overwrites the typed text.
    DoubleClick(form.DirectoryListBox1(), RowOf(form.DirectoryListBox1(), "missed"));
    QCOMPARE(form.PathText().Text(), In(temp, "missed"));
}

void FolderWindowTest::exitHidesAndKeepsEverything()
{
    TempFolder temp;
    MakeContest(temp, "");
    TForm2 form(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    form.ShowOrRaise();
    DoubleClick(form.DirectoryListBox1(), RowOf(form.DirectoryListBox1(), "Archive"));

    QTest::mouseClick(form.findChild<QPushButton*>(form2::kExit), Qt::LeftButton);
    QVERIFY(form.isHidden());
    QCOMPARE(form.PathText().Text(), In(temp, "Archive"));
    QCOMPARE(form.Directory().Path(), In(temp, "Archive"));
    QCOMPARE(form.FileList().Count(), 1);
}

void FolderWindowTest::closingFromTitleBarAndShowingAgain()
{
    TempFolder temp;
    MakeContest(temp, "");
    QPointer<TForm2> form = new TForm2(nullptr, FolderWindowSources{temp.path(), MountTable(temp, {})});
    std::unique_ptr<TForm2> owner(form.data());
    form->ShowOrRaise();
    DoubleClick(form->DirectoryListBox1(), RowOf(form->DirectoryListBox1(), "Archive"));
    form->move(form->pos() + QPoint(37, 23));
    const QPoint leftAt = form->pos();

    QVERIFY(form->close() || form->isHidden());
    QVERIFY(form);
    QVERIFY(form->isHidden());

    // The engine still reads the views.
    QCOMPARE(form->PathText().Text(), In(temp, "Archive"));
    QCOMPARE(form->FileList().At(0), "old.log");

    // Shown again where it was left, with what it held.
    form->ShowOrRaise();
    QVERIFY(form->isVisible());
    QCOMPARE(form->pos(), leftAt);
    QCOMPARE(form->Directory().Path(), In(temp, "Archive"));
    QCOMPARE(form->PathText().Text(), In(temp, "Archive"));

    // Showing it while shown changes nothing.
    form->ShowOrRaise();
    QCOMPARE(form->pos(), leftAt);
    QCOMPARE(form->PathText().Text(), In(temp, "Archive"));
}

QTEST_MAIN(FolderWindowTest)
#include "folder_window_test.moc"
