// Change on a log that another program holds locked, through the main
// window: the window goes on painting while the lock is waited for, the
// error box names the file within a few seconds, and nothing is written.

#include "windows/main/form1_controls.h"
#include "windows/main/Unit1.h"
#include "modal_box_catcher.h"
#include "program_driver.h"
#include "windows/program_start.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <functional>

#if defined(_WIN32)
#include "platform/file_lock.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace form1 = windows::form1;
using window_testing::ModalBoxCatcher;
using window_testing::ProgramDriver;

namespace {

const char* const kRecord = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";
const std::vector<std::string> kQ2bb = {
    "START-OF-LOG: 3.0",
    "CALLSIGN: Q2BB",
    "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  ????",
    "END-OF-LOG:",
};

// Counts the paint events a widget gets while `counting` says so.
class PaintCounter : public QObject {
public:
    std::function<bool()> counting;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && counting && counting())
            ++paints;
        return false;
    }
};

} // namespace

class LockWaitWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { windows::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void changeOnALogAnotherProgramHoldsSaysSoAndWritesNothing()
    {
        testing_support::TempFolder folder;
        folder.Write("q1aa.cbr",
                     testing_support::CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", kRecord, "END-OF-LOG:"}));
        const std::string log = folder.Write("q2bb.cbr", testing_support::CrLf(kQ2bb));
        folder.Write("missed/q1ab.err", "Q2BB\r\n");
        testing_support::HeadlessView view;
        view.ShowFolder(folder.path());
        ProgramDriver program({.folderView = &view, .active = true});
        ModalBoxCatcher catcher;
        program.form().ClickStart();
        QCOMPARE(catcher.boxes.size(), 0);
        program.selectRow(2);

#if defined(_WIN32)
        // Another holder of the log's lock until it is let go: the lock is a
        // named mutex of the session, and one held by another thread keeps
        // this one waiting as one held by another program does.
        std::mutex gate;
        std::condition_variable changed;
        char ok = 0;
        bool letGo = false;
        std::thread holder([&] {
            std::unique_lock<std::mutex> hold(gate);
            try {
                platform::FileLock lock = platform::FileLock::Take(log, folder.path());
                ok = 'y';
                changed.notify_all();
                changed.wait(hold, [&] { return letGo; });
            } catch (...) {
                ok = 'n';
                changed.notify_all();
            }
        });
        const auto letItGo = [&] {
            {
                std::lock_guard<std::mutex> held(gate);
                letGo = true;
            }
            changed.notify_all();
            holder.join();
        };
        {
            std::unique_lock<std::mutex> held(gate);
            changed.wait(held, [&] { return ok != 0; });
        }
        if (ok != 'y')
            letItGo();
        QCOMPARE(ok, 'y');
#else
        // Another program holds a lock on the log until it is let go.
        int ready[2], hold[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(hold) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(log.c_str(), O_RDWR);
            const char ok = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char byte;
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char ok = 'n';
        QVERIFY(::read(ready[0], &ok, 1) == 1 && ok == 'y');
        ::close(ready[0]);
        const auto letItGo = [&] {
            ::close(hold[1]);
            ::waitpid(child, nullptr, 0);
        };
#endif

        // While the lock is waited for (from the first tick of a timer on,
        // until the box), the window is asked to paint now and then; the
        // timer ticks and the window paints only if its events go on.
        int ticks = 0;
        PaintCounter counter;
        counter.counting = [&] { return ticks > 0 && catcher.boxes.isEmpty(); };
        program.form().installEventFilter(&counter);
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, &program.form(), [&] {
            if (catcher.boxes.isEmpty())
                ++ticks;
            program.form().update();
        });
        repaint.start(100);
        QElapsedTimer clock;
        // Timed to the box's showing, not to its answer: under Wine the box
        // takes seconds more to close.
        qint64 took = -1;
        catcher.onBox = [&](QWidget*) { took = clock.elapsed(); };
        clock.start();
        program.click(form1::kChange);
        repaint.stop();
        program.form().removeEventFilter(&counter);
        letItGo();

        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("q2bb.cbr is in use by another program; nothing was written."));
        QVERIFY2(took >= 0 && took < 3000, qPrintable(QString::number(took) + " ms until the box"));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks) + " timer ticks while the lock was waited for"));
        QVERIFY2(counter.paints > 0, "the window did not paint while the lock was waited for");
        QCOMPARE(testing_support::ReadBytes(log), testing_support::CrLf(kQ2bb));
        QCOMPARE(testing_support::ReadBytes(folder / "missed/q1ab.err"), std::string("Q2BB\r\n"));
    }
};

QTEST_MAIN(LockWaitWindowTest)
#include "lock_wait_window_test.moc"
