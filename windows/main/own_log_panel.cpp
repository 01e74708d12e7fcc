/*
 * Fills a small tool window with the log lines around the record being settled. Toggle shows or
 * hides the window, and Follow does the reading, working from the review state the panel holds by
 * reference, so that state must outlive the panel. The path and line last shown are remembered,
 * and a call that finds both unchanged leaves the list alone.
 */
#include "windows/main/own_log_panel.h"

#include "windows/main/form1_controls.h"
#include "platform/file_system.h"
#include "review/log_line.h"
#include "review/own_log.h"
#include "review/review_state.h"
#include "windows/cp1250_text.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <exception>

namespace windows {

OwnLogPanel::OwnLogPanel(const review::ReviewState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), state_(state), caption_(new QLabel(this)), lines_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Own log"));
    setObjectName(QStringLiteral("OwnLog"));
    lines_->setObjectName(QStringLiteral("OwnLogLines"));
    lines_->setAccessibleName(QStringLiteral("Own log around the record"));
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    // The log list must already be a child of the main window here, since its font is taken
    // directly.
    lines_->setFont(mainWindow->findChild<QWidget*>(QString::fromLatin1(form1::kLogList))->font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(caption_);
    layout->addWidget(lines_);
    // 21 is 2 * kRadius + 1, the record with its neighbours on both sides; the height comes to 376
    // pixels.
    resize(mainWindow->width(), 21 * 16 + 40);
}

void OwnLogPanel::Toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    // Below the main window at the first showing.
    if (!property("placed").toBool()) {
        QWidget* main = parentWidget();
        move(main->frameGeometry().bottomLeft() + QPoint(0, 1));
        setProperty("placed", true);
    }
    show();
    // With a record open, the cleared path makes Follow see a change, so each showing reads the
    // log afresh. Follow has to come after show(), as it returns at once while the panel is
    // hidden.
    shownPath_.clear();
    Follow();
}

void OwnLogPanel::Follow()
{
    if (!isVisible())
        return;
    const bool record = state_.CheckedLog.IsOpen() && review::IsNilRecord(state_.CurrentLine);
    const std::string path = record ? state_.CheckedLog.Path() : std::string();
    // The record is the line read last, so the count of lines read is also its number, counted
    // from 1.
    const size_t line = record ? state_.CheckedLog.LinesRead() : 0;
    if (path == shownPath_ && line == shownLine_)
        return;
    // Remembered before the reading: a log that fails to read is not tried again until the record
    // changes or the panel is shown anew.
    shownPath_ = path;
    shownLine_ = line;
    lines_->clear();
    if (!record) {
        caption_->setText(QStringLiteral("No record shown"));
        return;
    }
    try {
        const review::LinesAround around = review::ReadLinesAround(path, line, kRadius);
        caption_->setText(DecodeCp1250(platform::NameOf(path)) + QStringLiteral(", lines ") +
                          QString::number(around.first) + QStringLiteral(" to ") +
                          QString::number(around.first + around.lines.size() - 1) + QStringLiteral(", the record ") +
                          QString::number(line) + QStringLiteral(" in bold"));
        for (size_t i = 0; i < around.lines.size(); ++i) {
            auto* item = new QListWidgetItem(DecodeCp1250(around.lines[i]), lines_);
            if (around.first + i == line) {
                QFont bold = lines_->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("the record"));
                lines_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            }
        }
    } catch (const std::exception& e) {
        // The list was emptied above, so a failure to read leaves no lines of the previous record
        // under the message.
        caption_->setText(DecodeCp1250(platform::NameOf(path)) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

} // namespace windows
