#pragma once

#include "review/review_state.h"

#include <QListWidget>

#include <string>
#include <vector>

namespace windows {

// The folder window's file list: the ordinary files of one folder without
// hidden ones, bare names, ordered ignoring letter case, shown in grey.
// Each entry keeps the name's raw bytes, so a name that is not valid UTF-8
// is shown decoded and still opens.
class FolderFileList : public QListWidget, public review::FileListSurface {
    Q_OBJECT
public:
    explicit FolderFileList(QWidget* parent = nullptr);

    // Points the list at `folder`. It is read when the list has not been read
    // yet or the folder is another one; pointing it at its own folder reads
    // nothing. Raises the I/O error of a folder that cannot be read and then
    // keeps what it showed.
    void SetDirectory(const std::string& folder);

    const std::string& Directory() const { return folder_; }
    const std::vector<std::string>& Names() const { return names_; }

    int Count() const override { return int(names_.size()); }
    // Raises platform::ListIndexError for an index outside the list.
    std::string At(int index) const override;

    static constexpr int kEntryHeight = 13;

private:
    std::string folder_;
    std::vector<std::string> names_;
    bool read_ = false;
};

} // namespace windows
