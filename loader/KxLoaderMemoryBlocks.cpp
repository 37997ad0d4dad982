// Memory blocks and program control: the panels' connected and disconnected
// states, the memory layout, the three program rows, start and stop.
#include "loader/FormatText.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"

void KxLoaderDlg::EnablePanels(bool enabled) {
    EnableAll(panels::MemoryValues, enabled);
    EnableAll(panels::ReadWrite, enabled);
    for (int id : panels::ReadWriteTexts) {
        SetText(id, texts::Blank);
        view_.EnableControl(id, enabled);
    }
    EnableAll(panels::DownloadBase, enabled);
    EnableAll(panels::DownloadReady, enabled && state_.image.downloadReady != 0);
    view_.EnableControl(ctl::MemoryBlocksGroup, enabled);
}

void KxLoaderDlg::EnableProgramRow(uint32_t program, bool enabled) {
    view_.EnableControl(panels::ProgramRowLabel[program], enabled);
    view_.EnableControl(ctl::ProgramName[program], enabled);
    view_.EnableControl(ctl::StartProgram[program], enabled);
}

void KxLoaderDlg::ShowDisconnectedPanels() {
    EnablePanels(false);
    for (uint32_t program = 0; program < 3; ++program) {
        EnableProgramRow(program, false);
        fields_.programName[program].clear();
    }
    view_.EnableControl(ctl::Stop, false);
    view_.ExchangeData(false);
}

bool KxLoaderDlg::ShowProgramRow(uint32_t program, const MemoryBlocksRead& read) {
    const uint32_t result = read.nameResult[program];
    bool enabled = false;
    if (result == 0) {
        fields_.programName[program] = read.name[program];
        enabled = true;
    } else if (result == KXLIB_ERR_IF_NO_PROGRAM) {
        fields_.programName[program] = texts::NoProgramSaved;
    } else {
        fields_.programName[program] = texts::ReadError;
        ReportKxError("GetKxProgramName", result);
    }
    EnableProgramRow(program, enabled);
    return NameReadGoesOn(result);
}

void KxLoaderDlg::ShowNoMemoryBlocks() {
    view_.ExchangeData(true);
    SetText(ctl::DownloadStatus, texts::Blank);
    ShowDisconnectedPanels();
}

void KxLoaderDlg::ShowMemoryBlocks(const MemoryBlocksRead& read) {
    view_.ExchangeData(true);
    SetText(ctl::DownloadStatus, texts::Blank);
    if (read.layoutResult != 0) {
        ReportKxError("GetKxMemoryLayout", read.layoutResult);
        view_.ExchangeData(false);
        return;
    }
    for (int index = 0; index < kMemoryLayoutEntries; ++index) {
        state_.memoryLayout[index] = read.layout[index];
        SetText(panels::LayoutTexts[index], FormatText(texts::AddressFormat, state_.memoryLayout[index]));
    }

    EnablePanels(true);

    // A read error ends the refresh: the rows below and STOP keep their state.
    SetText(ctl::ProgramName[0], texts::NameNotReadYet);
    if (ShowProgramRow(0, read)) {
        SetText(ctl::ProgramName[1], texts::NameNotReadYet);
        if (ShowProgramRow(1, read)) {
            view_.EnableControl(ctl::Stop, true);
            ShowProgramRow(2, read);
        }
    }
    view_.ExchangeData(false);
}

// Start and stop wait for the box (over the radio link, for its polls).
void KxLoaderDlg::RunProgramCommand(const char* function, std::function<uint32_t(KxDeviceHandle)> command) {
    auto result = std::make_shared<uint32_t>(0);
    RunWork(
        panels::StartsWork, [result, command, handle = state_.deviceHandle] { *result = command(handle); },
        [this, result, function] {
            if (*result != 0) ReportKxError(function, *result);
        });
}

void KxLoaderDlg::StartProgram(uint32_t program) {
    RunProgramCommand("StartKxProgram", [program](KxDeviceHandle handle) { return StartKxProgram(handle, program); });
}

void KxLoaderDlg::OnStop() {
    RunProgramCommand("StopKxProgram", [](KxDeviceHandle handle) { return StopKxProgram(handle); });
}
