// Reading the largest HEX file the box takes (0xC0000 bytes, 16 data bytes a
// record) in the KxLoader window, beside the bare reader on the same file.
// The reader reports progress after every line; the window shows the three
// growing numbers without repainting per line.  Three contestants, run in
// turn so that a busy machine slows them alike:
//   bare reader      ReadHexImage with an observer that does nothing;
//   dialog, no view  the controller's ReadHexFile with a view that does nothing
//                    (the controller's own share: formatting the numbers);
//   window           the controller's ReadHexFile in the Qt window, shown
//                    offscreen, until the event loop has painted the result.
// Prints the least, median and most processor time of the reading thread,
// and each contestant's time against the bare reader's, round by round.
#include "bench/BenchStats.h"
#include "image/HexImage.h"
#include "loader/KxLoaderDlg.h"
#include "loader/qt/KxLoaderApp.h"
#include "tests/qtapp/HexFile.h"

#include <QApplication>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 15;

class NullObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override { std::fprintf(stderr, "reader: %s\n", text.c_str()); }
    void HexProgress(uint32_t, uint32_t, uint32_t) override {}
};

// A view that shows nothing and answers the file choice with the bench file.
class NullView : public LoaderView {
public:
    explicit NullView(std::string path) : path_(std::move(path)) {}
    void ShowControl(int, bool) override {}
    void EnableControl(int, bool) override {}
    void SetControlText(int, const std::string&) override {}
    int ListAddString(const std::string&) override { return 0; }
    void ListResetContent() override {}
    void ListSetCurSel(int) override {}
    int ListGetCurSel() override { return -1; }
    void ListSetItemData(int, uint32_t) override {}
    void ShowMessage(const std::string& text) override {
        if (!quiet) std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool AskYesNo(const std::string&) override { return false; }
    void WithdrawQuestion() override {}
    void SetProgress(int, uint32_t, uint32_t) override {}
    void RedrawNow() override {}
    bool quiet = false;
    std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&, const std::string&) override {
        return path_;
    }
    bool ExchangeData(bool) override { return true; }

private:
    std::string path_;
};

class FileAnswer : public ModalDialogs {
public:
    explicit FileAnswer(QString path) : path_(std::move(path)) {}
    void ShowMessage(QWidget*, const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    bool AskYesNo(QWidget*, const QString&) override { return false; }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return path_; }

private:
    QString path_;
};

double ThreadMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Milliseconds of each round, per contestant.
std::vector<std::vector<double>> MeasureInTurn(const std::vector<std::function<void()>>& contestants) {
    std::vector<std::vector<double>> times(contestants.size());
    for (int round = 0; round <= kRounds; ++round) {
        for (size_t i = 0; i < contestants.size(); ++i) {
            const double start = ThreadMillis();
            contestants[i]();
            const double ms = ThreadMillis() - start;
            if (round > 0) times[i].push_back(ms);  // the first round warms the caches
        }
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("largest.hex")).toStdString();
    std::vector<uint8_t> image(kFirmwareAreaStart);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
    WriteHexFile(path, 0, image);

    auto buffer = std::make_unique<uint8_t[]>(kImageBufferSize);
    NullObserver observer;

    KxLoaderApp window(QApplication::font());
    FileAnswer answer(QString::fromStdString(path));
    window.View().SetModalDialogs(&answer);
    window.Dialog().StartUp();
    window.View().show();
    QApplication::processEvents();

    // The second start-up finds the library initialised and says so.
    NullView nullView(path);
    KxLoaderDlg headless(nullView);
    nullView.quiet = true;
    headless.StartUp();
    nullView.quiet = false;

    const auto times = MeasureInTurn({
        [&] {
            HexReadResult result;
            ReadHexImage(path, buffer.get(), kImageBufferSize, result, observer);
            if (result.hexReadError != 0 || result.imageMax != kFirmwareAreaStart - 1) std::fprintf(stderr, "bare read failed\n");
        },
        [&] { headless.ReadHexFile(); },
        [&] {
            window.Dialog().ReadHexFile();
            // The event loop puts the final numbers on screen.
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        },
    });
    if (window.Dialog().State().image.imageMax != kFirmwareAreaStart - 1) std::fprintf(stderr, "window read failed\n");

    const char* names[] = {"bare reader", "dialog, no view", "window"};
    std::printf("Reading a HEX file of 0x%X bytes (%zu lines), %d rounds in turn, processor time of the reading "
                "thread\n",
                kFirmwareAreaStart, image.size() / 16, kRounds);
    std::printf("  %-16s %s\n", names[0], bench::Describe(bench::SpreadOf(times[0]), "ms", 2).c_str());
    for (size_t i = 1; i < times.size(); ++i) {
        std::printf("  %-16s %s; against the bare reader, round by round: %s\n", names[i],
                    bench::Describe(bench::SpreadOf(times[i]), "ms", 2).c_str(),
                    bench::Describe(bench::SpreadOf(bench::PairRatios(times[i], times[0])), "", 2).c_str());
    }
    std::printf("  the window against the dialog without a view, round by round: %s\n",
                bench::Describe(bench::SpreadOf(bench::PairRatios(times[2], times[1])), "", 2).c_str());
    return 0;
}
