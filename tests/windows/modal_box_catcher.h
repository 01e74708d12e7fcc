#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>

// Answers the program's modal boxes for a test: while it lives, it watches
// the application for a modal window being shown and, once the box's own
// event loop runs, records what the box shows and closes it the way the test
// asks (a click on OK, or on Yes where the box asks a question, Enter or Esc).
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

// What a caught box must show; the members left empty are not looked at.
struct ExpectedBox {
    QString caption;
    std::optional<QMessageBox::Icon> icon = std::nullopt;
    std::optional<QString> text = std::nullopt;
    std::optional<QStringList> buttons = std::nullopt;
    std::optional<Qt::WindowModality> modality = std::nullopt;
};

// Compares `box` with `expected`, member by member, each a QCOMPARE of the
// running test.
void ExpectBox(const CaughtBox& box, const ExpectedBox& expected);

class ModalBoxCatcher : public QObject {
    Q_OBJECT
public:
    enum class Answer { ClickOk, ClickYes, Enter, Escape };

    explicit ModalBoxCatcher(Answer answer = Answer::ClickOk);
    ~ModalBoxCatcher() override;

    QList<CaughtBox> boxes;
    // When set, the button of this caption is clicked in place of the answer
    // wherever a box has one.
    QString clickButton;
    // Runs with each box before it is answered (to grab its picture, say).
    std::function<void(QWidget* box)> onBox;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Catch(QWidget* box);

    Answer answer_;
};

} // namespace window_testing
