#pragma once

#include "review/journal.h"
#include "review/journaled_review.h"
#include "review/likely_match.h"
#include "review/record_place.h"

#include <QString>

#include <optional>
#include <string_view>

class QLabel;
class QStatusBar;

namespace windows {

// The main window's status bar: panel 1 says which record is shown and how
// the journal has settled it, panel 2 the log open in the list and what the
// last operation did. Each panel is a label whose text is its accessible
// name, so a screen reader is told of every change.
class StatusPanels {
public:
    // Adds the two panels to `bar`; the first at least `recordWidth` wide,
    // the second taking the rest.
    StatusPanels(QStatusBar* bar, int recordWidth);

    void SetRecordWidth(int pixels);
    void SetRecord(const QString& text);
    void SetOperation(const QString& text);
    QString Record() const;
    QString Operation() const;

private:
    static void Set(QLabel* panel, const QString& text);

    QStatusBar* bar_;
    QLabel* record_;
    QLabel* operation_;
};

// The texts of the panels, from the engine's facts; names and records are
// the logs' bytes.

// "q1aa.cbr line 66 · record 3 of 12 in this log", with the journal's
// decision after it when there is one.
QString RecordStatus(const review::JournaledReview::ShownRecord& shown, const review::RecordPlace& place,
                     const std::optional<review::Decision>& decision);
// "q6ff.log open" for the log the list shows (a path).
QString OpenLogStatus(std::string_view shownLog);
// "clock of q6ff.log +6 min"; empty when the offset is not known or none.
QString ClockStatus(std::string_view shownLog, const review::ClockOffset& offset);
// "q6ff.log line 64 → CALL; Q6FF taken off missed/q1ab.err (1 call left)",
// or what undo gave back, or where the Change stopped.
QString EditStatus(const review::JournaledReview::EditOutcome& edit);
// "a1.cbr read: no NIL_ record; Next NIL_ goes on".
QString NoRecordStatus(std::string_view log);
// "q1aa.cbr line 62 passed".
QString PassedStatus(const review::JournaledReview::ShownRecord& record);

inline constexpr char kNoLikelyMatch[] = "no likely match in this log";

} // namespace windows
