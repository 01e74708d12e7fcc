// The main window's overview keys: F2 opens the records window over the
// folder the walk reads, and a record chosen there is shown here; Ctrl+F
// finds a call in the log list; Ctrl+R shows the record's own log.

#include "windows/main/Unit1.h"

#include "review/record_jump.h"
#include "review/review.h"
#include "windows/default_error_handler.h"
#include "windows/line_edit_text.h"
#include "windows/main/log_list_find.h"
#include "windows/main/own_log_panel.h"
#include "windows/message_boxes.h"
#include "windows/records/records_window.h"
#include "ui_Unit1.h"

#include <QLineEdit>
#include <QShortcut>

#include <optional>

namespace windows {

RecordsWindow* TForm1::Records() const
{
    return records_;
}

void TForm1::CreateRecordsShortcut()
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F2), this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &TForm1::RecordsShortcutActivated);
    ui_->ProgressBar1->setToolTip(QStringLiteral("F2: every NIL_ record of the folder with its state; Ctrl+F finds "
                                                 "a call in the log list; Ctrl+R shows the record's own log"));

    find_ = new LogListFind(logList_.get());
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    findKey->setContext(Qt::WindowShortcut);
    connect(findKey, &QShortcut::activated, find_, &LogListFind::Open);

    ownLog_ = new OwnLogPanel(state_, this);
    auto* ownLogKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    ownLogKey->setContext(Qt::WindowShortcut);
    connect(ownLogKey, &QShortcut::activated, ownLog_, &OwnLogPanel::Toggle);
    // Every walk step shows its record in the top line; the panel follows
    // once the step is over.
    connect(ui_->Edit1, &QLineEdit::textChanged, ownLog_, [this] {
        QMetaObject::invokeMethod(ownLog_, &OwnLogPanel::Follow, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &TForm1::FollowShownRecord, Qt::QueuedConnection);
    });
}

void TForm1::RecordsShortcutActivated()
{
    RunGuarded(this, [this] {
        const review::ViewSurfaces view = Surfaces();
        if (view.pathText->IsEmpty()) {
            messages_->Error(review::kNoSourceDirectory);
            return;
        }
        if (!records_) {
            records_ = new RecordsWindow(this);
            // The matches by the clocks the walk learns, learnt once a folder.
            records_->SetFolderClocks(&checkedLog_.Clocks());
            connect(records_, &RecordsWindow::RecordChosen, this, &TForm1::ShowChosenRecord);
        }
        std::vector<std::string> entries;
        const int count = view.fileList->Count();
        entries.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            entries.push_back(view.fileList->At(i));
        // The folder is read again when it is another, or its list changed.
        const std::string folder = view.directory->Path();
        const review::NilRecords& known = records_->Model()->Records();
        bool same = known.Folder() == folder && !known.empty();
        for (size_t i = 0; same && i < known.size(); i += std::max<size_t>(1, known.size() / 64))
            same = size_t(known.Entry(i)) < entries.size() && entries[size_t(known.Entry(i))] == known.Log(i);
        if (same)
            records_->FollowJournal();
        else
            records_->ReadFolder(folder, entries);
        records_->show();
        records_->raise();
        records_->activateWindow();
    });
}

void TForm1::FollowShownRecord()
{
    if (!records_ || !records_->isVisible() || !review_.Shown())
        return;
    const review::JournaledReview::ShownRecord& shown = *review_.Shown();
    if (shown.folder == records_->Folder())
        records_->SelectShown(shown.log, shown.line);
}

void TForm1::ShowChosenRecord(int entry, qulonglong line)
{
    // The file list may have changed since the table was read (another
    // folder chosen, files added): the record's log is looked up by name.
    std::optional<review::RecordOffset> at;
    if (records_) {
        const review::ViewSurfaces view = Surfaces();
        const review::NilRecords& known = records_->Model()->Records();
        const size_t record = [&] {
            for (size_t i = 0; i < known.size(); ++i)
                if (known.Entry(i) == entry && known.Line(i) == line)
                    return i;
            return review::NilRecords::kNone;
        }();
        if (record == review::NilRecords::kNone)
            return;
        at = known.OffsetOf(record);
        const std::string log(known.Log(record));
        const int count = view.fileList->Count();
        const bool listed = entry < count && view.fileList->At(entry) == log;
        if (!listed) {
            entry = -1;
            for (int i = 0; i < count && entry < 0; ++i)
                if (view.fileList->At(i) == log)
                    entry = i;
            if (entry < 0 || view.directory->Path() != records_->Folder()) {
                // Not in the folder the walk reads now: the table is read again.
                RecordsShortcutActivated();
                return;
            }
        }
    }
    // A jump is a walk step that stops at the chosen record.
    RunWalkStep(false, [this, entry, line, at](review::ReviewState& state, const review::ViewSurfaces& view) {
        review_.ShowRecordAt(state, view, entry, size_t(line), at ? &*at : nullptr);
    });
    if (!topLine_->IsEmpty())
        raise();
}

} // namespace windows
