#pragma once

#include "review/review_state.h"

class QListView;

namespace windows {

class LogListModel;

// A list box of the main window as the engine sees it: raw-byte lines over
// a list view. The view's own single selection is the selected entry, so what
// the operator clicks is what the engine reads.
class ListViewLines : public review::LineListSurface {
public:
    // Gives `view` its model; `rowHeight` is the entry height in pixels.
    // Over a FixedRowListView nothing is laid out per line; a plain list view
    // lays out every line when it is loaded and selected.
    ListViewLines(QListView* view, int rowHeight);

    int Count() const override;
    std::string_view At(int index) const override;
    void Append(std::string line) override;
    void Insert(int index, std::string line) override;
    void Delete(int index) override;
    void Clear() override;
    void Assign(std::vector<std::string>&& lines) override;
    void AssignBlock(std::shared_ptr<const platform::LineBlock> block) override;
    const review::LineSequence& Lines() const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    int IndexOfIgnoringCase(std::string_view text) const override;

    QListView* View() const { return view_; }
    LogListModel* Model() const { return model_; }

private:
    QListView* view_;
    LogListModel* model_;
};

} // namespace windows
