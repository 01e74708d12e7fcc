/*
 * Builds a modal error box whose size follows its text. The constructor sets the font, measures
 * the text against half the screen's width, and only then lays out icon, text and button.
 * Placement waits for showEvent, which centres the frame and gives the button the focus.
 */
#include "windows/error_dialog.h"

#include "windows/window_text.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace windows {

namespace {

QScreen* ScreenFor(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

ErrorDialog::ErrorDialog(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QString::fromLatin1(kErrorCaption));
    setModal(true);
    // Set before the text is measured below: the label inherits this font, and widths taken in
    // another one would misjudge the wrap.
    setFont(QApplication::font("QMessageBox"));

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAccessibleName(QString::fromLatin1(kErrorIconName));

    text_ = new QLabel(this);
    // Keeps Qt from reading a message that contains tags as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setText(text);
    text_->setTextInteractionFlags(Qt::NoTextInteraction);
    // Wrap only what is wider than half the screen, at that width.
    const QScreen* screen = ScreenFor(parent);
    const int wrapWidth = screen ? screen->geometry().width() / 2 : 400;
    int widest = 0;
    // Each line is measured by itself, since line breaks in the text already split it. On a screen
    // 1920 wide the limit is 960: a widest line of 700 leaves the label at its natural width, one
    // of 1200 wraps it.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, text_->fontMetrics().horizontalAdvance(line));
    if (widest > wrapWidth) {
        text_->setWordWrap(true);
        text_->setFixedWidth(wrapWidth);
    }

    ok_ = new QPushButton(QString::fromLatin1(kOkButton), this);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(icon, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(text_, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(ok_, 1, 0, 1, 2, Qt::AlignHCenter);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(16);
}

QString ErrorDialog::Text() const
{
    return text_->text();
}

void ErrorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = ScreenFor(this)) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        // For a window, move() places the frame's corner, not the client area's, hence
        // frameGeometry above.
        move(frame.topLeft());
    }
    ok_->setFocus();
}

} // namespace windows
