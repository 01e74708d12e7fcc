// The main window's note keys: Ctrl+N keeps the record shown as a NIL, with
// a note; Ctrl+Shift+Enter asks for a note and then does the Change.

#include "windows/main/Unit1.h"

#include "windows/cp1250_text.h"
#include "windows/default_error_handler.h"
#include "ui_Unit1.h"

#include <QInputDialog>
#include <QShortcut>

namespace windows {

namespace {

// The note typed into a small box; none when the operator cancels it.
std::optional<QString> AskNote(QWidget* parent, const QString& caption)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("NoteBox"));
    box.setWindowTitle(caption);
    box.setLabelText(QStringLiteral("Note (may be empty):"));
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().trimmed();
}

} // namespace

void TForm1::CreateNoteShortcuts()
{
    const auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::LeftNilShortcutActivated);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), &TForm1::NoteChangeShortcutActivated);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter), &TForm1::NoteChangeShortcutActivated);
}

void TForm1::LeftNilShortcutActivated()
{
    if (!review_.Shown())
        return;
    const std::optional<QString> note = AskNote(this, QStringLiteral("Left NIL"));
    if (!note)
        return;
    RunGuarded(this, [this, &note] {
        review_.LeftNil(Surfaces(), EncodeCp1250(*note));
        ShowDecision();
        ShowRecordStatus();
    });
}

void TForm1::NoteChangeShortcutActivated()
{
    if (!review_.Shown())
        return;
    const std::optional<QString> note = AskNote(this, QStringLiteral("Change with a note"));
    if (!note)
        return;
    review_.NoteNextChange(EncodeCp1250(*note));
    Button5Click();
    // A Change refused before it ran leaves no note for the next one.
    review_.NoteNextChange({});
}

} // namespace windows
