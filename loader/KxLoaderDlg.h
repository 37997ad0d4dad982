// The controller of the KxLoader dialog: plain logic, no toolkit.  It holds
// the bound fields and LoaderState, calls KxLib through its public functions
// and drives the controls only through LoaderView.  Every user event runs
// exactly one operation to its end.
//
// Life of a dialog: construct with a view, call StartUp() once, feed events
// (OnCommand, or the operations themselves), and watch for the end (HasEnded,
// or the handler given to SetEndHandler).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "image/HexImage.h"
#include "loader/ControlLockView.h"
#include "loader/DeviceReads.h"
#include "loader/DownloadProgress.h"
#include "loader/LoaderState.h"
#include "loader/LoaderTexts.h"
#include "loader/LoaderView.h"
#include "loader/UsbChangeWatch.h"

// How the dialog ended.
enum class DialogEnd {
    Running,    // not ended yet
    Confirmed,  // "Exit" (OnExit)
    Cancelled,  // the window's close control or Escape (OnCancel)
};

class KxLoaderDlg : private HexReadObserver {
public:
    explicit KxLoaderDlg(LoaderView& view);
    ~KxLoaderDlg() override;
    KxLoaderDlg(const KxLoaderDlg&) = delete;
    KxLoaderDlg& operator=(const KxLoaderDlg&) = delete;

    // Runs once, after the view has been created.
    void StartUp();

    // A click on control id (or, for the device list, a selection change by
    // the user), dispatched to its operation.  False for an id without event.
    bool OnCommand(int id);

    // Application: "Exit"; the toolkit's cancel path (close control, Escape).
    void OnExit();
    void OnCancel();

    // Connecting to a device.
    void OnOffline();
    void ConnectComm(uint32_t port);  // 1..4
    void ScanUsb();
    void SelectUsbDevice();
    // A USB box was plugged in or pulled out (on the window's thread).
    void OnUsbChanged();
    void UpdateUsbListAroundOpenBox();
    // Shows the outcome of a device check (ReadDeviceCheck).
    void CheckDevice(const DeviceCheckRead& read);
    void ShowDeviceInfo();

    // Memory blocks and program control: the panels of a connected box
    // (ReadMemoryBlocks), or of none.
    void ShowMemoryBlocks(const MemoryBlocksRead& read);
    void ShowNoMemoryBlocks();
    void StartProgram(uint32_t program);  // 0 Flash 1, 1 Flash 2, 2 RAM
    void OnStop();

    // Memory read/write panel.
    void ReadMemoryRow();
    void WriteMemoryByte();
    // Lenient hexadecimal text to number: every character that is not a hex
    // digit is skipped, leading zeros do not count.  More than eight
    // significant digits give kHexNumberTooLong, which no address check of the
    // box accepts, instead of a number the box would take.
    static uint32_t ParseHexNumber(const std::string& text);
    static constexpr uint32_t kHexNumberTooLong = 0xFFFFFFFFu;

    // Download flow.
    void ReadHexFile();
    // Reads the file at path as if it had been chosen in the file dialog.
    void ReadHexFileAt(const std::string& path);
    // A file the user chose without the file dialog (from the last files, or
    // dropped on the window); ignored while work runs.  True when it is read.
    bool OnFileChosen(const std::string& path);
    void DownloadFile();

    // Disconnect: closes the open device and forgets it; touches no control.
    void CloseDevices();
    // The one failure report: function name, the code's name and text, the code.
    void ReportKxError(const char* function, uint32_t code);

    // The end of the dialog.
    bool HasEnded() const { return end_ != DialogEnd::Running; }
    DialogEnd EndReason() const { return end_; }
    // Called once, when the dialog ends (after OnExit has done its steps).
    void SetEndHandler(std::function<void(DialogEnd)> handler) { endHandler_ = std::move(handler); }

    // True while background work runs; the dialog then takes no other command.
    bool Busy() const { return busy_; }

    const LoaderState& State() const { return state_; }
    const LoaderFields& Fields() const { return fields_; }

protected:
    // The 16 MiB image buffer; null when there is no memory for it (the dialog
    // still starts, and reading a file then reports the missing buffer).
    virtual std::unique_ptr<uint8_t[]> AllocateImageBuffer(uint32_t size);

private:
    // HexReadObserver: the reader's messages and progress.
    void HexMessage(const std::string& text) override;
    void HexFileFailed(const std::string& path, HexFileFailure failure, int systemError) override;
    void HexProgress(uint32_t imageMin, uint32_t imageMax, uint32_t imageByteCount) override;
    // The reader reports progress after every line; the panel shows the
    // latest report at most every few milliseconds, before each message and
    // at the end of the read, so a large file is not slowed by formatting.
    void ShowPendingProgress();

    // The number a memory panel field holds; nothing, after a message saying
    // what is wrong, when it holds none.
    std::optional<uint32_t> TypedHexNumber(const std::string& text, const texts::FieldName& field, bool emptyIsZero);

    void SetText(int id, const std::string& text) { view_.SetControlText(id, text); }
    template <size_t N>
    void EnableAll(const int (&ids)[N], bool enabled) {
        for (int id : ids) view_.EnableControl(id, enabled);
    }
    // The four panels' controls, the grid blanked; the program rows aside.
    void EnablePanels(bool enabled);
    void SetReadWriteTextsBlank();
    void EnableProgramRow(uint32_t program, bool enabled);
    void ShowDisconnectedPanels();
    void ShowRunningProgram(uint32_t running);
    // The image fitted to the memory layout shown, and its outcome in the panel.
    void FitImage();
    void RefitImageToNewLayout();
    void EnableDownloadChoices(bool connected);
    // One program row as read; false when a read error or a running program
    // ended the refresh.
    bool ShowProgramRow(uint32_t program, const MemoryBlocksRead& read);
    bool SelectedUsbDeviceIsConnected();
    // The library USB index of a list line; -1 for none.
    int32_t UsbIndexOfLine(int line) const;
    // The device list from a listing; the note on boxes this user may not
    // open after every scan, or after a listing only when there are more.
    enum class RefusedNote { Always, WhenMore };
    void ShowUsbList(const UsbListRead& listed, RefusedNote note);
    // The lines alone, leaving the other fields as the user has them.
    void FillUsbList(const UsbListRead& listed);
    void NoteRefusedUsbBoxes(uint32_t refused, RefusedNote note);
    void WatchUsbChanges();
    void ClearDeviceInfo();
    void EndDialog(DialogEnd how);

    // Runs work in the background with the controls in `lock` disabled, then
    // done on the window's thread; an end the user asked for meanwhile
    // follows.
    void RunWork(std::span<const int> lock, std::function<void()> work, std::function<void()> done);
    void WorkEnded();
    // A command while work runs: Exit, and Cancel during a download.
    bool OnCommandWhileBusy(int id);
    // An end asked for while work runs waits for the work; true when it does.
    bool EndAfterWork(DialogEnd how);

    // A download under way: its progress, the Cancel button, the question.
    void ShowDownloadUnderWay(std::shared_ptr<DownloadProgress> progress);
    void ShowDownloadProgress(const ProgressSample& sample);
    const char* DownloadBlockName() const;
    // True when the user wants the download stopped; it then stops after
    // the current block.  The question goes by itself when the download ends
    // first.
    bool AskToStopDownload();

    ControlLockView view_;
    LoaderFields fields_;
    LoaderState state_;
    DialogEnd end_ = DialogEnd::Running;
    std::function<void(DialogEnd)> endHandler_;
    bool busy_ = false;
    bool hexFileFailed_ = false;  // the last read could not open or read its file
    std::shared_ptr<DownloadProgress> download_;  // set while a download runs
    bool askingToStop_ = false;                   // the question whether to stop it is open
    DialogEnd endAfterWork_ = DialogEnd::Running;
    struct PendingProgress {
        uint32_t imageMin = 0;
        uint32_t imageMax = 0;
        uint32_t imageByteCount = 0;
        bool pending = false;
        uint32_t reportsSinceClock = 0;
        std::chrono::steady_clock::time_point lastShown{};
    } progress_;
    uint32_t usbRefusedNoted_ = 0;  // boxes this user may not open, as last noted
    // Tasks posted from the watching thread run only while this lives.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::unique_ptr<UsbChangeWatch> usbWatch_;  // last: it stops first
};
