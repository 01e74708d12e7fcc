#include "windows/folder/folder_file_list.h"

#include "windows/folder/folder_names.h"
#include "windows/fixed_row_delegate.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

#include <QColor>

namespace windows {

FolderFileList::FolderFileList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new FixedRowDelegate(kEntryHeight, this, FixedRowDelegate::Width::Text));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The classic grey, #808080: readable, and not the light grey that
    // looks disabled.
    QPalette grey = palette();
    grey.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    setPalette(grey);
}

void FolderFileList::SetDirectory(const std::string& folder)
{
    // Folder names are compared as the system does, letter case counting:
    // "Logs" and "logs" are two folders here.
    if (read_ && folder == folder_)
        return;
    std::vector<std::string> names = platform::ListFiles(folder);

    clear();
    for (const std::string& name : names)
        addItem(ShownName(name));
    names_ = std::move(names);
    folder_ = folder;
    read_ = true;
}

std::string FolderFileList::At(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::ListIndexError(index);
    return names_[size_t(index)];
}

} // namespace windows
