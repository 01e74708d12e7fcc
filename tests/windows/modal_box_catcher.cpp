/*
 * Catches modal windows through an event filter on the application object and answers them in
 * place of an operator. eventFilter only queues the work; Catch then appends a CaughtBox to boxes,
 * lets onBox look at the live window, and clicks or types the answer. A box still open after that
 * gets a marker and is closed. ExpectBox checks one such record against what a test wants.
 */
#include "modal_box_catcher.h"

#include "windows/error_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace window_testing {

namespace {

QString WithoutMnemonic(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Gives 0 when no visible label holds exactly this text, so a zero width can also mean that the
// text was not found.
int WidthOfLabelShowing(const QWidget* box, const QString& text)
{
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return label->width();
    return 0;
}

} // namespace

ModalBoxCatcher::ModalBoxCatcher(Answer answer) : answer_(answer)
{
    QCoreApplication::instance()->installEventFilter(this);
}

ModalBoxCatcher::~ModalBoxCatcher()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ModalBoxCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The box is answered from its own event loop, which starts once it
        // is shown.
        if (widget->isWindow() && widget->windowModality() != Qt::NonModal)
            QTimer::singleShot(0, this, [this, box = QPointer<QWidget>(widget)] {
                // The box may have been closed or deleted between its Show event and this timer;
                // the pointer is then null or the box hidden, and nothing is recorded.
                if (box && box->isVisible())
                    Catch(box);
            });
    }
    return QObject::eventFilter(watched, event);
}

void ModalBoxCatcher::Catch(QWidget* box)
{

    CaughtBox caught;
    caught.caption = box->windowTitle();
    caught.modality = box->windowModality();
    caught.frame = box->frameGeometry();
    if (const auto* message = qobject_cast<QMessageBox*>(box)) {
        caught.icon = message->icon();
        caught.text = message->text();
    } else if (const auto* error = qobject_cast<windows::ErrorDialog*>(box)) {
        caught.icon = error->Icon();
        caught.text = error->Text();
    }
    caught.textWidth = WidthOfLabelShowing(box, caught.text);
    QAbstractButton* ok = nullptr;
    QAbstractButton* yes = nullptr;
    QAbstractButton* named = nullptr;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        caught.buttons << WithoutMnemonic(button->text());
        if (WithoutMnemonic(button->text()) == QLatin1String("OK"))
            ok = button;
        if (WithoutMnemonic(button->text()) == QLatin1String("Yes"))
            yes = button;
        if (!clickButton.isEmpty() && WithoutMnemonic(button->text()) == clickButton)
            named = button;
    }
    boxes << caught;
    if (onBox)
        onBox(box);

    // Read after onBox, which may have moved the focus, say into an edit it typed in.
    QWidget* keyTarget = box->focusWidget() ? box->focusWidget() : box;
    if (named)
        QTest::mouseClick(named, Qt::LeftButton);
    else switch (answer_) {
    case Answer::ClickOk:
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Answer::ClickYes:
        if (yes || ok)
            QTest::mouseClick(yes ? yes : ok, Qt::LeftButton);
        break;
    case Answer::Enter:
        QTest::keyClick(keyTarget, Qt::Key_Return);
        break;
    case Answer::Escape:
        QTest::keyClick(keyTarget, Qt::Key_Escape);
        break;
    }
    // A box the answer did not close is closed here, so that the test goes
    // on and fails on what it recorded instead of hanging.
    if (box->isVisible()) {
        // With ClickOk on a box of Yes and No, buttons ends as Yes, No and this marker, so a
        // comparison with the two captions fails.
        boxes.last().buttons << QStringLiteral("(not closed by the answer)");
        box->close();
    }
}

void ExpectBox(const CaughtBox& box, const ExpectedBox& expected)
{
    // A mismatch makes QCOMPARE return from this function alone: the members after it are not
    // compared, and the calling test runs on although marked as failed.
    QCOMPARE(box.caption, expected.caption);
    if (expected.icon)
        QCOMPARE(box.icon, *expected.icon);
    if (expected.text)
        QCOMPARE(box.text, *expected.text);
    if (expected.buttons)
        QCOMPARE(box.buttons, *expected.buttons);
    if (expected.modality)
        QCOMPARE(box.modality, *expected.modality);
}

} // namespace window_testing
