/*
 * Lets the engine read and edit a list of lines while a Qt view shows it. Edits pass to the model,
 * which tells the view what changed; the selection is read from and written to the view's
 * selection model, so there is no second copy to keep in step. Row numbers are checked here, with
 * an exception for a bad one, because the model uses them unchecked.
 */
#include "windows/main/list_view_lines.h"

#include "windows/fixed_row_delegate.h"
#include "windows/main/fixed_row_list_view.h"
#include "windows/main/log_list_model.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

#include <QListView>

namespace windows {

// The view is the parent of both the model and the delegate, so Qt deletes them with it and this
// object must not be used after the view is gone.
ListViewLines::ListViewLines(QListView* view, int rowHeight) : view_(view), model_(new LogListModel(view))
{
    view_->setModel(model_);
    view_->setItemDelegate(new FixedRowDelegate(rowHeight, view_));
    if (auto* fixedRows = qobject_cast<FixedRowListView*>(view_))
        fixedRows->SetRowHeight(rowHeight);
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTextElideMode(Qt::ElideNone);
    view_->setWordWrap(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int ListViewLines::Count() const
{
    return int(model_->Lines().size());
}

std::string_view ListViewLines::At(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::ListIndexError(index);
    return model_->Lines()[size_t(index)];
}

void ListViewLines::Append(std::string line)
{
    model_->Append(std::move(line));
}

void ListViewLines::Insert(int index, std::string line)
{
    // Count() itself is allowed and appends: with 3 lines, 3 is accepted and 4 throws.
    if (index < 0 || index > Count())
        throw platform::ListIndexError(index);
    model_->Insert(index, std::move(line));
}

void ListViewLines::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw platform::ListIndexError(index);
    model_->Remove(index);
}

void ListViewLines::Clear()
{
    // The type is spelled out because a bare {} would fit both Assign overloads and not compile.
    model_->Assign(std::vector<std::string>{});
}

void ListViewLines::Assign(std::vector<std::string>&& lines)
{
    model_->Assign(std::move(lines));
}

void ListViewLines::AssignBlock(std::shared_ptr<const platform::LineBlock> block)
{
    model_->Assign(std::move(block));
}

const review::LineSequence& ListViewLines::Lines() const
{
    return model_->Lines();
}

int ListViewLines::SelectedIndex() const
{
    // Asks for selected rows, not the current index, which can stay valid while nothing is
    // selected.
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListViewLines::SetSelectedIndex(int index)
{
    if (index < -1 || index >= Count())
        throw platform::ListIndexError(index);
    QItemSelectionModel* selection = view_->selectionModel();
    if (index == -1) {
        // Drops the current index as well as the selection.
        selection->clear();
        return;
    }
    const QModelIndex item = model_->index(index);
    // Moves the current index together with the selection, so the arrow keys go on from this row.
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(item);
}

int ListViewLines::IndexOfIgnoringCase(std::string_view text) const
{
    const auto& lines = model_->Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (platform::EqualsIgnoringAsciiCase(lines[i], text))
            return int(i);
    return -1;
}

} // namespace windows
