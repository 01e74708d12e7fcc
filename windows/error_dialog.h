#pragma once

#include <QDialog>
#include <QMessageBox>

class QLabel;
class QPushButton;

namespace windows {

// The error dialog: caption "Error", the error icon at the top left, the
// text beside it wrapped at half the screen's width, and one "OK" button that
// Enter and Esc both press. Modal, centred on the screen, in the system's
// message font.
class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    ErrorDialog(const QString& text, QWidget* parent);

    QString Text() const;
    QMessageBox::Icon Icon() const { return QMessageBox::Critical; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* text_;
    QPushButton* ok_;
};

} // namespace windows
