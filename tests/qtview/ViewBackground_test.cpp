// Background work in the window: it runs on a thread of its own while the
// event loop goes on painting and answering, and its done comes back on the
// window's thread.
#include "loader/ControlIds.h"
#include "qtview/ViewFixture.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

using ViewBackground = ViewFixture;

bool WaitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

TEST_F(ViewBackground, WorkRunsAwayFromTheWindowWhichKeepsAnswering) {
    Show();
    std::atomic<bool> release{false};
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    std::atomic<bool> posted{false};
    view.RunInBackground(
        [&] {
            workThread = QThread::currentThread();
            view.PostToWindow([&] { posted = QThread::currentThread() == view.thread(); });
            while (!release) QThread::msleep(1);
        },
        [&] { doneThread = QThread::currentThread(); });
    EXPECT_TRUE(view.Busy());

    // The event loop runs while the work is held: a timer fires, a text set
    // now is painted, and what the work posted arrives on the window's thread.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    view.SetControlText(ctl::DownloadStatus, "Wait... ");
    EXPECT_TRUE(WaitUntil([&] { return ticked && posted; }));
    EXPECT_EQ(W<QLabel>(ctl::DownloadStatus)->text(), QStringLiteral("Wait... "));
    EXPECT_TRUE(view.Busy());
    EXPECT_EQ(doneThread, nullptr);

    release = true;
    EXPECT_TRUE(WaitUntil([&] { return !view.Busy(); }));
    EXPECT_NE(workThread, view.thread());
    EXPECT_EQ(doneThread, view.thread());
}

}  // namespace
