// Memory blocks and program control: the panels' connected and disconnected
// states, the memory layout, the three program rows, start and stop.
#include "loader/FormatText.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kProgramCount = 3;

// The program a running-program answer names; kProgramCount for any other answer.
uint32_t RunningProgram(uint32_t result) {
    const uint32_t program = result - KXLIB_INFO_PROGRAM_0_IS_RUNNING;
    return program < kProgramCount ? program : kProgramCount;
}

}  // namespace

void KxLoaderDlg::EnablePanels(bool enabled) {
    EnableAll(panels::MemoryValues, enabled);
    EnableAll(panels::ReadWrite, enabled);
    for (int id : panels::ReadWriteTexts) {
        SetText(id, texts::Blank);
        view_.EnableControl(id, enabled);
    }
    EnableAll(panels::DownloadBase, enabled);
    EnableAll(panels::DownloadReady, enabled && state_.image.downloadReady != 0);
    EnableDownloadChoices(enabled);
    view_.EnableControl(ctl::MemoryBlocksGroup, enabled);
}

void KxLoaderDlg::EnableProgramRow(uint32_t program, bool enabled) {
    view_.EnableControl(panels::ProgramRowLabel[program], enabled);
    view_.EnableControl(ctl::ProgramName[program], enabled);
    view_.EnableControl(ctl::StartProgram[program], enabled);
}

void KxLoaderDlg::ShowDisconnectedPanels() {
    EnablePanels(false);
    for (uint32_t program = 0; program < kProgramCount; ++program) {
        EnableProgramRow(program, false);
        fields_.programName[program].clear();
    }
    view_.EnableControl(ctl::Stop, false);
    view_.ExchangeData(false);
}

// While a program runs the box tells no names: the running program's row
// says so, the others wait for the refresh after STOP.
void KxLoaderDlg::ShowRunningProgram(uint32_t running) {
    for (uint32_t program = 0; program < kProgramCount; ++program) {
        const bool runs = program == running;
        fields_.programName[program] = runs ? texts::ProgramRunning : texts::NameNotReadYet;
        EnableProgramRow(program, false);
        view_.EnableControl(panels::ProgramRowLabel[program], runs);
        view_.EnableControl(ctl::ProgramName[program], runs);
    }
    view_.EnableControl(ctl::Stop, true);
}

bool KxLoaderDlg::ShowProgramRow(uint32_t program, const MemoryBlocksRead& read) {
    const uint32_t result = read.nameResult[program];
    const uint32_t running = RunningProgram(result);
    if (running < kProgramCount) {
        ShowRunningProgram(running);  // an answer, not a read error
        return false;
    }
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
    RefitImageToNewLayout();

    EnablePanels(true);

    // A read error ends the refresh: the rows below and STOP keep their state.
    // A running program ends it too, with every row and STOP set.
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
void KxLoaderDlg::StartProgram(uint32_t program) {
    auto result = std::make_shared<uint32_t>(0);
    RunWork(
        panels::StartsWork,
        [result, handle = state_.deviceHandle, program] { *result = StartKxProgram(handle, program); },
        [this, result] {
            if (*result != 0) ReportKxError("StartKxProgram", *result);
        });
}

void KxLoaderDlg::OnStop() {
    struct Stopped {
        uint32_t result = 0;
        MemoryBlocksRead blocks;
    };
    auto stopped = std::make_shared<Stopped>();
    RunWork(
        panels::StartsWork,
        [stopped, handle = state_.deviceHandle] {
            stopped->result = StopKxProgram(handle);
            if (stopped->result == 0) stopped->blocks = ReadMemoryBlocks(handle);  // the names can be read again
        },
        [this, stopped] {
            if (stopped->result != 0) {
                ReportKxError("StopKxProgram", stopped->result);
                return;
            }
            ShowMemoryBlocks(stopped->blocks);
        });
}
