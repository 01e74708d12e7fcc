/*
 * Turns the engine's facts about records, logs and changes into short texts, and shows such texts
 * in two labels on the status bar. The free functions only build strings, decoding the logs' bytes
 * on the way, and touch no widget. StatusPanels takes finished strings: both setters go through
 * Set, which updates one label and tells accessibility clients, and then rebuild the bar's own
 * description from the two labels.
 */
#include "windows/main/status_panels.h"

#include "platform/file_system.h"
#include "windows/cp1250_text.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>

namespace windows {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

QString Bytes(std::string_view text)
{
    return DecodeCp1250(text);
}

// Gives "no call left" for 0, "1 call left" for 1 and "3 calls left" for 3.
QString Calls(size_t count)
{
    if (count == 0)
        return QStringLiteral("no call left");
    return QStringLiteral("%1 call%2 left").arg(count).arg(count == 1 ? "" : "s");
}

} // namespace

StatusPanels::StatusPanels(QStatusBar* bar, int recordWidth)
    : bar_(bar), record_(new QLabel(bar)), operation_(new QLabel(bar))
{
    for (QLabel* panel : {record_, operation_}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The texts carry bytes from logs, so a "<" among them must be shown as it is and not
        // taken for markup.
        panel->setTextFormat(Qt::PlainText);
        panel->setFocusPolicy(Qt::NoFocus);
    }
    record_->setMinimumWidth(recordWidth);
    // The record's panel as wide as its text; the operation's takes the rest
    // and shows what fits (the whole text is its tooltip and its name).
    record_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // With Ignored the label's size hint counts for nothing, so a long operation text cannot force
    // the window wider.
    operation_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    record_->setObjectName(QStringLiteral("StatusPanel1"));
    operation_->setObjectName(QStringLiteral("StatusPanel2"));
    bar->addWidget(record_);
    bar->addWidget(operation_, 1);
}

void StatusPanels::Set(QLabel* panel, const QString& text)
{
    // Setting the same text again ends here, so a screen reader is not told of a change that did
    // not happen.
    if (panel->text() == text)
        return;
    panel->setText(text);
    panel->setToolTip(text);
    panel->setAccessibleName(text);
    // The panels take their widths at once, not at the next turn of the
    // event loop.
    if (QLayout* layout = panel->parentWidget() ? panel->parentWidget()->layout() : nullptr)
        layout->activate();
    // Told to the screen reader as the name of a status-bar panel.
    QAccessibleEvent changed(panel, QAccessible::NameChanged);
    // Sent only after the accessible name is set, so that a client asking for the name in answer
    // gets the new one.
    QAccessible::updateAccessibility(&changed);
}

void StatusPanels::SetRecordWidth(int pixels)
{
    record_->setMinimumWidth(pixels);
}

void StatusPanels::SetRecord(const QString& text)
{
    Set(record_, text);
    // Both halves are read back from the labels, so the description stays complete whichever panel
    // changed.
    bar_->setAccessibleDescription(record_->text() + QLatin1Char('\n') + operation_->text());
}

void StatusPanels::SetOperation(const QString& text)
{
    Set(operation_, text);
    bar_->setAccessibleDescription(record_->text() + QLatin1Char('\n') + operation_->text());
}

QString StatusPanels::Record() const
{
    return record_->text();
}

QString StatusPanels::Operation() const
{
    return operation_->text();
}

// Joins up to three parts with the separator: the log and line, the record's place when its
// ordinal is above 0, and the decision when the journal has one. An ordinal of 0 therefore leaves
// out the "record 3 of 12" part and not the whole text.
QString RecordStatus(const review::JournaledReview::ShownRecord& shown, const review::RecordPlace& place,
                     const std::optional<review::Decision>& decision)
{
    QString text = QStringLiteral("%1 line %2").arg(Bytes(shown.log)).arg(shown.line);
    if (place.ordinal > 0)
        text += kSeparator + QStringLiteral("record %1 of %2 in this log").arg(place.ordinal).arg(place.total);
    if (decision)
        text += kSeparator + Bytes(review::DescribeDecision(*decision));
    return text;
}

QString OpenLogStatus(std::string_view shownLog)
{
    // No log gives an empty text, not a lone " open".
    if (shownLog.empty())
        return {};
    return Bytes(platform::NameOf(shownLog)) + QStringLiteral(" open");
}

QString ClockStatus(std::string_view shownLog, const review::ClockOffset& offset)
{
    if (!offset.known || offset.minutes == 0 || shownLog.empty())
        return {};
    // Only a positive offset needs its sign added, as a negative number brings its own: 6 gives
    // "+6 min" and -6 gives "-6 min".
    return QStringLiteral("clock of %1 %2%3 min")
        .arg(Bytes(platform::NameOf(shownLog)), offset.minutes > 0 ? QStringLiteral("+") : QString())
        .arg(offset.minutes);
}

QString EditStatus(const review::JournaledReview::EditOutcome& edit)
{
    using review::MissedListOutcome;
    // A line number of 0 means there is none to name, and the log stands alone.
    const QString where =
        edit.line > 0 ? QStringLiteral("%1 line %2").arg(Bytes(edit.log)).arg(edit.line) : Bytes(edit.log);
    const QString missed = Bytes(edit.missed);
    // An undo is told first and returns, so the outcome of the missed list below is read only for
    // a change. Without a log there is nothing to name and a general text is given; otherwise an
    // empty error means that the missed list was restored as well.
    if (edit.undo) {
        if (edit.log.empty())
            return QStringLiteral("Change taken back");
        QString text = where + QStringLiteral(" back to ") + Bytes(edit.code);
        text += edit.error.empty() ? QStringLiteral("; %1 restored").arg(missed)
                                   : QStringLiteral("; undo stopped: ") + Bytes(edit.error);
        return text;
    }
    // When the log was not rewritten the text ends with the error, and nothing is said of the
    // missed list.
    if (!edit.logRewritten)
        return where + QStringLiteral(" not changed: ") + Bytes(edit.error);
    QString text = where + QStringLiteral(" \u2192 ") + Bytes(edit.code) + QStringLiteral("; ");
    const QString call = Bytes(edit.call);
    // From here on the log line has been changed; each case adds what became of the other
    // station's list. The cases cover the outcomes one by one without a default, so a new outcome
    // needs its own case or the text ends after "; ".
    switch (edit.missedOutcome) {
    case MissedListOutcome::EntryRemoved:
        text += QStringLiteral("%1 taken off %2").arg(call, missed);
        // The count is optional: when it is absent the brackets are left out, and it is not taken
        // for 0.
        if (edit.callsLeft)
            text += QStringLiteral(" (%1)").arg(Calls(*edit.callsLeft));
        break;
    case MissedListOutcome::Erased:
        text += QStringLiteral("%1 taken off %2 (no call left: list erased)").arg(call, missed);
        break;
    case MissedListOutcome::NoEntry: text += QStringLiteral("%1 not on %2").arg(call, missed); break;
    case MissedListOutcome::NotFound: text += QStringLiteral("%1 not found").arg(missed); break;
    // Both outcomes leave the list uncorrected although the log line was changed, so they share
    // one text and the error tells the cause.
    case MissedListOutcome::Failed:
    case MissedListOutcome::NotReached:
        text += QStringLiteral("%1 not corrected: %2").arg(missed, Bytes(edit.error));
        break;
    }
    return text;
}

QString NoRecordStatus(std::string_view log)
{
    // The name is shown as passed in; unlike OpenLogStatus, no path is cut off here.
    return Bytes(log) + QStringLiteral(" read: no NIL_ record; Next NIL_ goes on");
}

QString PassedStatus(const review::JournaledReview::ShownRecord& record)
{
    return QStringLiteral("%1 line %2 passed").arg(Bytes(record.log)).arg(record.line);
}

} // namespace windows
