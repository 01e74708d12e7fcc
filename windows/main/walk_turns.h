#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace windows {

// The turns a long walk gives the event loop, on the user-interface thread.
// From half a second after the walk began, and then at most once per frame
// of 60 Hz, GoOn handles the events that are waiting: the window is drawn
// again (with the progress bar where the walk is), while the operator's
// keys and clicks are held back, so that nothing else runs in the middle of
// the walk. Escape is taken: it stops the walk, and so does closing a
// window. Outside a turn nothing is held back.
class WalkTurns : public QObject {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds kFirstTurnAfter{500};
    static constexpr std::chrono::microseconds kTurnEvery{16'667};

    // `beforeTurn` runs before the events are handled (to show the bar's
    // position kept so far).
    explicit WalkTurns(std::function<void()> beforeTurn, QObject* parent = nullptr);

    void Begin();
    void End();
    // The walk's hook: false once the operator has stopped the walk.
    bool GoOn();

    // Test seam: the clock the turns are timed by.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> beforeTurn_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point begun_{};
    std::chrono::steady_clock::time_point lastTurn_{};
    bool walking_ = false;
    bool turning_ = false;
    bool stopped_ = false;
};

} // namespace windows
