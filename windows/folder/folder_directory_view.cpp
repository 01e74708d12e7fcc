/*
 * Shows a path as a flat list: the drive's root, the folders down to the current one, then its
 * subfolders, each entry carrying its raw path and depth. Every move goes through Build, which
 * refills the list and then records drive and folder. SetDirectory, SetDrive and Update raise
 * onChange after it, while Create stays silent. A double-click or Enter only reports the entry's
 * folder through onEnter; moving there is left to the owner.
 */
#include "windows/folder/folder_directory_view.h"

#include "windows/folder/folder_names.h"
#include "windows/folder/folder_pictures.h"
#include "windows/fixed_row_delegate.h"
#include "platform/drives.h"
#include "platform/folders.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace windows {

namespace {

constexpr int kFolderRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

} // namespace

FolderDirectoryView::FolderDirectoryView(QWidget* parent) : QListWidget(parent)
{
    auto* rows = new FixedRowDelegate(kEntryHeight, this, FixedRowDelegate::Width::Text);
    rows->IndentBy(kLevelRole, kIndentPerLevel);
    setItemDelegate(rows);
    setIconSize(QSize(16, 16));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FolderDirectoryView::Build(const std::string& drive, const std::string& folder)
{
    // Read before anything is touched: if listing throws, the old entries, drive_ and folder_ are
    // all still in place.
    const std::vector<std::string> subfolders = platform::ListSubfolders(folder);

    // The way down from the drive's root: the root, then one entry per part.
    std::vector<std::pair<std::string, std::string>> way; // folder, shown name
    // For drive "/media/usb" and folder "/media/usb/logs/may" this gives three entries at levels
    // 0, 1 and 2; the subfolders of "may" then go in at level 3.
    way.emplace_back(drive, drive);
    for (const std::string& part : platform::PartsBelow(drive, folder))
        way.emplace_back(platform::SubfolderOf(way.back().first, part), part);

    // Clearing and selecting below would otherwise send the list's own selection signals while it
    // is half filled.
    const QSignalBlocker blocker(this);
    clear();
    auto add = [this](const std::string& path, const std::string& name, int level, const QPixmap& picture) {
        auto* item = new QListWidgetItem(QIcon(picture), ShownName(name), this);
        // The shown name may have been decoded from other bytes, so the path is kept raw beside
        // it.
        item->setData(kFolderRole, QByteArray(path.data(), qsizetype(path.size())));
        item->setData(kLevelRole, level);
    };
    for (size_t i = 0; i + 1 < way.size(); ++i)
        add(way[i].first, way[i].second, int(i), OpenFolderPicture());
    const int currentLevel = int(way.size()) - 1;
    add(way.back().first, way.back().second, currentLevel, CurrentFolderPicture());
    for (const std::string& name : subfolders)
        add(platform::SubfolderOf(folder, name), name, currentLevel + 1, ClosedFolderPicture());
    setCurrentRow(currentLevel);
    scrollToItem(item(currentLevel));

    // Update passes these very members in as arguments, so they must keep their values until the
    // list is built.
    drive_ = drive;
    folder_ = folder;
}

void FolderDirectoryView::Create(const std::string& drive, const std::string& folder)
{
    Build(drive, folder);
    created_ = true;
}

void FolderDirectoryView::SetDirectory(const std::string& folder)
{
    // Without created_, an empty folder_ could match before the first build.
    if (created_ && folder == folder_)
        return;
    Build(drive_, folder);
    created_ = true;
    if (onChange)
        onChange();
}

void FolderDirectoryView::SetDrive(const std::string& root)
{
    if (created_ && root == drive_)
        return;
    // The root is both drive and folder here, so the way down has a single entry at level 0.
    Build(root, root);
    created_ = true;
    if (onChange)
        onChange();
}

void FolderDirectoryView::Update()
{
    // Reads the disk again, so subfolders made or removed since the last build are picked up.
    Build(drive_, folder_);
    created_ = true;
    if (onChange)
        onChange();
}

std::string FolderDirectoryView::Path() const
{
    return folder_ == drive_ ? platform::WithTrailingSeparator(folder_) : folder_;
}

std::string FolderDirectoryView::EntryFolder(int row) const
{
    const QListWidgetItem* entry = item(row);
    if (!entry)
        return {};
    const QByteArray bytes = entry->data(kFolderRole).toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void FolderDirectoryView::RequestEnter(int row)
{
    if (row < 0 || row >= count() || !onEnter)
        return;
    // EntryFolder returns a copy, which outlives the list item if the handler rebuilds the list.
    onEnter(EntryFolder(row));
}

void FolderDirectoryView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RequestEnter(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderDirectoryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click beside the entries has no valid index and goes to the base class.
    if (event->button() == Qt::LeftButton && index.isValid()) {
        setCurrentRow(index.row());
        RequestEnter(index.row());
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

} // namespace windows
