/*
 * Lets a long walk handle waiting events from inside its own loop. The walk calls Begin, then GoOn
 * at each step, and End; GoOn opens a turn when one is due, and during it this object filters the
 * whole application's events. The filter and GoOn share the stop flag, which stays set until the
 * next Begin.
 */
#include "windows/main/walk_turns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace windows {

namespace {

// The operator's input, held back during a turn.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

} // namespace

WalkTurns::WalkTurns(std::function<void()> beforeTurn, QObject* parent)
    : QObject(parent), beforeTurn_(std::move(beforeTurn))
{
}

void WalkTurns::Begin()
{
    walking_ = true;
    stopped_ = false;
    begun_ = clock_();
    lastTurn_ = begun_;
}

void WalkTurns::End()
{
    walking_ = false;
}

bool WalkTurns::GoOn()
{
    // An event handled during a turn may lead back here; turning_ keeps a second turn from opening
    // inside the first.
    if (!walking_ || turning_ || stopped_)
        return !stopped_;
    const auto now = clock_();
    if (now - begun_ < kFirstTurnAfter || now - lastTurn_ < kTurnEvery)
        return true;
    if (beforeTurn_)
        beforeTurn_();
    turning_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(this);
    turning_ = false;
    // Timed from the turn's end, so slow drawing does not use up the walk's share: a turn ending
    // at 512 ms allows the next at about 529 ms.
    lastTurn_ = clock_();
    return !stopped_;
}

bool WalkTurns::eventFilter(QObject* watched, QEvent* event)
{
    if (!turning_)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Close is noted but is not input, so it still reaches its window.
    if (type == QEvent::Close)
        stopped_ = true;
    if (!IsInput(type))
        return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        stopped_ = true;
    // Taken as the widget's own, so that no shortcut fires for it.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

} // namespace windows
