// Memory blocks and program control: the panels' connected and disconnected
// states, the memory layout, the three program rows, start and stop.
#include "loader/FormatText.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kRefreshBufferSize = 250;
constexpr size_t kProgramNameLimit = 80;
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

bool KxLoaderDlg::RefreshProgramRow(uint32_t program, char* buffer, uint32_t bufferSize) {
    const uint32_t result = GetKxProgramName(state_.deviceHandle, program, bufferSize, buffer);
    const uint32_t running = RunningProgram(result);
    if (running < kProgramCount) {
        ShowRunningProgram(running);  // an answer, not a read error
        return false;
    }
    bool enabled = false;
    if (result == 0) {
        buffer[kProgramNameLimit] = '\0';  // names are cut to 80 characters
        fields_.programName[program] = buffer;
        enabled = true;
    } else if (result == KXLIB_ERR_IF_NO_PROGRAM) {
        fields_.programName[program] = texts::NoProgramSaved;
    } else {
        fields_.programName[program] = texts::ReadError;
        ReportKxError("GetKxProgramName", result);
    }
    EnableProgramRow(program, enabled);
    return result == 0 || result == KXLIB_ERR_IF_NO_PROGRAM;
}

void KxLoaderDlg::ShowMemoryBlocks(bool connected) {
    view_.ExchangeData(true);
    SetText(ctl::DownloadStatus, texts::Blank);
    if (!connected) {
        ShowDisconnectedPanels();
        return;
    }

    uint8_t buffer[kRefreshBufferSize] = {};
    const uint32_t result = GetKxMemoryLayout(state_.deviceHandle, buffer, kRefreshBufferSize);
    if (result != 0) {
        ReportKxError("GetKxMemoryLayout", result);
        view_.ExchangeData(false);
        return;
    }
    for (int index = 0; index < kMemoryLayoutEntries; ++index) {
        const uint8_t* entry = buffer + 3 * index;
        state_.memoryLayout[index] = entry[0] | (entry[1] << 8) | (entry[2] << 16);
        SetText(panels::LayoutTexts[index], FormatText(texts::AddressFormat, state_.memoryLayout[index]));
    }

    EnablePanels(true);

    // A read error ends the refresh: the rows below and STOP keep their state.
    // A running program ends it too, with every row and STOP set.
    char name[kRefreshBufferSize] = {};
    SetText(ctl::ProgramName[0], texts::NameNotReadYet);
    if (RefreshProgramRow(0, name, kRefreshBufferSize)) {
        SetText(ctl::ProgramName[1], texts::NameNotReadYet);
        if (RefreshProgramRow(1, name, kRefreshBufferSize)) {
            view_.EnableControl(ctl::Stop, true);
            RefreshProgramRow(2, name, kRefreshBufferSize);
        }
    }
    view_.ExchangeData(false);
}

void KxLoaderDlg::StartProgram(uint32_t program) {
    const uint32_t result = StartKxProgram(state_.deviceHandle, program);
    if (result != 0) ReportKxError("StartKxProgram", result);
}

void KxLoaderDlg::OnStop() {
    const uint32_t result = StopKxProgram(state_.deviceHandle);
    if (result != 0) {
        ReportKxError("StopKxProgram", result);
        return;
    }
    ShowMemoryBlocks(true);  // the names can be read again
}
