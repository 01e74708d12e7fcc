#include "windows/main/log_list_find.h"

#include "review/call_find.h"
#include "windows/cp1250_text.h"
#include "windows/main/list_view_lines.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

namespace windows {

namespace {

constexpr int kFieldHeight = 22;

bool FieldKey(const QKeyEvent* key)
{
    return key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_F3 || key->key() == Qt::Key_Escape);
}

} // namespace

LogListFind::LogListFind(ListViewLines* lines)
    : QObject(lines->View()), lines_(lines), view_(lines->View()), field_(new QLineEdit(view_->parentWidget()))
{
    field_->setObjectName(QStringLiteral("FindCall"));
    field_->setAccessibleName(QStringLiteral("Find call"));
    field_->setPlaceholderText(QStringLiteral("Find a worked call (F3: the next one, Esc: close)"));
    field_->setToolTip(field_->placeholderText());
    // Closed, the field is a window of its own that is never shown, so that
    // it stays out of the main window's accessible tree.
    field_->setWindowFlag(Qt::Window);
    field_->hide();
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textEdited, this, [this] { Find(false); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { view_->setFocus(Qt::OtherFocusReason); });
}

void LogListFind::Open()
{
    // Above the list, the width of it: the list gives up the field's height
    // while the field is open, so that no row hides under it; the window
    // keeps its size.
    if (!field_->isVisible()) {
        listGeometry_ = view_->geometry();
        field_->setGeometry(listGeometry_.x(), listGeometry_.y(), listGeometry_.width(), kFieldHeight);
        view_->setGeometry(listGeometry_.adjusted(0, kFieldHeight, 0, 0));
        field_->setWindowFlag(Qt::Window, false);
        field_->setGeometry(listGeometry_.x(), listGeometry_.y(), listGeometry_.width(), kFieldHeight);
        if (const QModelIndex current = view_->currentIndex(); current.isValid())
            view_->scrollTo(current);
    }
    field_->show();
    field_->raise();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void LogListFind::Close()
{
    if (field_->isVisible())
        view_->setGeometry(listGeometry_);
    field_->hide();
    field_->setWindowFlag(Qt::Window);
    view_->setFocus(Qt::OtherFocusReason);
}

void LogListFind::Find(bool next)
{
    const int selected = lines_->SelectedIndex();
    const int from = selected < 0 ? 0 : selected + (next ? 1 : 0);
    const int row = review::FindWorkedCall(lines_->Lines(), EncodeCp1250(field_->text()), from);
    if (row >= 0)
        lines_->SetSelectedIndex(row);
    // Red text while nothing holds the call.
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Text,
                     row >= 0 || field_->text().trimmed().isEmpty() ? QColor(Qt::black) : QColor(170, 0, 0));
    field_->setPalette(colours);
}

bool LogListFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        // The window's F3 (Next NIL_) and Escape are the field's own while it has the keys.
        if (event->type() == QEvent::ShortcutOverride && FieldKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && FieldKey(static_cast<QKeyEvent*>(event))) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3)
                Find(true);
            else
                Close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace windows
