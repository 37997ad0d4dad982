// A download in the KxLoader window, shown offscreen, into a virtual box on a
// pseudo-terminal paced at 38400 baud, as a user would do it: connect to COM1,
// read the HEX file, click "Download File".
//   (a) the download's time through the window's path (from the click to the
//       progress bar showing the last block) against the time the wire alone
//       needs for the blocks (134 bytes out and 3 back per block, 10 bit times
//       a byte).  Goal: a ratio of at most 1.03.
//   (b) how long the event loop went without running: a timer asks to run
//       every 10 ms, and the longest gap between two of its runs, less the
//       10 ms, is the longest stall.  Measured through the connect, the file
//       read and the download; goal: at most 100 ms for each.
// Each figure is shown as the least, median and most of the runs.
//
//   window_download_bench [blocks, default 256] [runs, default 5]
#include "bench/BenchStats.h"
#include "loader/ControlIds.h"
#include "loader/qt/KxLoaderApp.h"
#include "sim/DemoBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"
#include "tests/qtapp/HexFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr unsigned kBaud = 38400;
constexpr double kBytesPerBlock = 134.0 + 3.0;
constexpr double kBitsPerByte = 10.0;
constexpr int kTickMs = 10;
constexpr uint32_t kMaxBlocks = 2048;  // Flash 1 of the demo layout

// Message boxes go to the error output and count as a failed run; the file
// choice is the bench file.
class BenchDialogs : public ModalDialogs {
public:
    explicit BenchDialogs(QString path) : path_(std::move(path)) {}
    void ShowMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        failed = true;
    }
    bool AskYesNo(QWidget*, const QString& text) override {
        ShowMessage(nullptr, text);
        return false;
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return path_; }
    bool failed = false;

private:
    QString path_;
};

// The longest time the event loop went without running a 10 ms timer.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(kTickMs);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longestGapMs_ = 0;
        clock_.start();
        timer_.start();
    }
    // Milliseconds beyond the timer's own interval.
    double StopMs() {
        Tick();
        timer_.stop();
        return std::max(0.0, longestGapMs_ - kTickMs);
    }

private:
    void Tick() {
        const double now = clock_.nsecsElapsed() / 1e6;
        longestGapMs_ = std::max(longestGapMs_, now - lastMs_);
        lastMs_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    double lastMs_ = 0;
    double longestGapMs_ = 0;
};

struct Figures {
    double connectStallMs = 0;
    double readStallMs = 0;
    double downloadSeconds = 0;
    double downloadStallMs = 0;
};

// Clicks the control and runs the event loop until the window's work has
// ended; the stall meter runs meanwhile.
double ClickAndWait(KxLoaderApp& loader, int id, const std::function<void()>& onTurn = {}) {
    StallMeter meter;
    meter.Start();
    static_cast<QAbstractButton*>(loader.View().Control(id))->click();
    do {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (onTurn) onTurn();
    } while (loader.View().Busy());
    QApplication::processEvents();
    return meter.StopMs();
}

bool RunOnce(uint32_t blocks, Figures& figures) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.hex"));
    auto box = kxsim::MakeDemoBox();
    std::vector<uint8_t> image(size_t{blocks} * 128);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteHexFile(path.toStdString(), box->Layout().flash1Start, image);

    kxsim::VirtualBoxPty pty(box, kBaud);
    setenv("KXLIB_COM1", pty.SlavePath().c_str(), 1);
    BenchDialogs dialogs(path);
    bool ok = false;
    {
        // Nothing of the run goes into the user's settings.
        KxLoaderApp loader(QApplication::font(), std::make_unique<LoaderSettings>(dir.filePath("kxloader.ini")));
        loader.View().SetModalDialogs(&dialogs);
        loader.Dialog().StartUp();
        loader.View().show();
        QApplication::processEvents();

        figures.connectStallMs = ClickAndWait(loader, ctl::Com1);
        figures.readStallMs = ClickAndWait(loader, ctl::ReadHexFile);

        auto* bar = qobject_cast<QProgressBar*>(loader.View().Control(ctl::DownloadProgress));
        QElapsedTimer clock;
        double lastBlockSeconds = -1;
        clock.start();
        figures.downloadStallMs = ClickAndWait(loader, ctl::DownloadFile, [&] {
            if (lastBlockSeconds < 0 && bar->isVisible() && bar->value() == static_cast<int>(blocks)) {
                lastBlockSeconds = clock.nsecsElapsed() / 1e9;
            }
        });
        figures.downloadSeconds = lastBlockSeconds;
        const auto* status = qobject_cast<QLabel*>(loader.View().Control(ctl::DownloadStatus));
        ok = !dialogs.failed && lastBlockSeconds > 0 && status->text() == QStringLiteral("Download ok... ") &&
             box->PeekRange(box->Layout().flash1Start, image.size()) == image;
        loader.Dialog().OnExit();
    }
    unsetenv("KXLIB_COM1");
    if (!ok) std::fprintf(stderr, "the download through the window failed\n");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const uint32_t blocks = bench::CountArgument(argc, argv, 1, 256, kMaxBlocks);
    const unsigned runs = bench::CountArgument(argc, argv, 2, bench::kDefaultRuns, 1000);

    std::vector<double> seconds, connectStall, readStall, downloadStall;
    for (unsigned run = 0; run < runs; ++run) {
        Figures figures;
        if (!RunOnce(blocks, figures)) return 1;
        seconds.push_back(figures.downloadSeconds);
        connectStall.push_back(figures.connectStallMs);
        readStall.push_back(figures.readStallMs);
        downloadStall.push_back(figures.downloadStallMs);
    }
    const double wire = blocks * kBytesPerBlock * kBitsPerByte / kBaud;
    const bench::Spread taken = bench::SpreadOf(seconds);
    std::printf("(a) window, line paced at %u baud, %u blocks, %u runs, wire time %.3f s: %s; against the wire %s "
                "(goal <= 1.03)\n",
                kBaud, blocks, runs, wire, bench::Describe(taken, "s").c_str(),
                bench::Describe(bench::Scaled(taken, 1 / wire), "", 4).c_str());
    std::printf("(b) longest event-loop stall of a run (timer every %d ms; goal <= 100 ms each):\n", kTickMs);
    std::printf("    connect:       %s\n", bench::Describe(bench::SpreadOf(connectStall), "ms", 1).c_str());
    std::printf("    HEX file read: %s\n", bench::Describe(bench::SpreadOf(readStall), "ms", 1).c_str());
    std::printf("    download:      %s\n", bench::Describe(bench::SpreadOf(downloadStall), "ms", 1).c_str());
    return 0;
}
