#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTimer>

// Answers the program's modal boxes for a test: while it lives, it looks
// for a modal box every few milliseconds, records what the box shows and
// closes it the way the test asks (a click on OK, or on Yes where the box
// asks a question, Enter or Esc).
namespace window_testing {

struct CaughtBox {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QStringList buttons;            // captions of the visible buttons, "&" removed
    Qt::WindowModality modality = Qt::NonModal;
    QRect frame;                    // where the box stood on the screen
    int textWidth = 0;              // width of the label holding the text
};

class ModalBoxCatcher : public QObject {
    Q_OBJECT
public:
    enum class Answer { ClickOk, ClickYes, Enter, Escape };

    explicit ModalBoxCatcher(Answer answer = Answer::ClickOk);

    QList<CaughtBox> boxes;

private:
    void Poll();

    Answer answer_;
    QTimer timer_;
};

} // namespace window_testing
