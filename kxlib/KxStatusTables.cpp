/*
 * Turns the status byte of a reply into a library result for the command that sent it. MapKxStatus
 * finds the byte's row in the shared table and reads the column of the given command;
 * LookupKxStatus searches a short table that the caller passes in. With either function, a byte
 * missing from the table yields KxInterfaceCode of that byte.
 */
#include "kxlib/KxStatusTables.h"

namespace {

constexpr uint32_t kIf = kKxIf;

// The status byte of a serial or direct reply, or the answer byte of a radio
// poll, per command.  kIf: the byte means nothing of its own to that command
// and gives its interface code; so does every byte not in the table.
struct KxStatusRow {
    uint8_t status;
    uint32_t start;
    uint32_t stop;
    uint32_t programName;
    uint32_t writeMemory;
};

// Each row is one status byte; a cell holds the result for that command. For example,
// MapKxStatus(Stop, 0xEC) gives KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING, but MapKxStatus(Start, 0xEC)
// finds kIf and returns KxInterfaceCode(0xEC). Byte 0x01 gives 0 for every command.
constexpr KxStatusRow kStatusTable[] = {
    //     StartKxProgram                   StopKxProgram                       GetKxProgramName                    WriteKxMemoryData
    {0x00, kIf,                             0,                                  kIf,                                kIf},
    {0x01, 0,                               0,                                  0,                                  0},
    {0xE8, KXLIB_ERR_IF_NO_PROGRAM,         kIf,                                KXLIB_ERR_IF_NO_PROGRAM,            kIf},
    {0xF3, KXLIB_ERR_IF_NO_PROGRAM,         kIf,                                KXLIB_ERR_IF_NO_PROGRAM,            kIf},
    {0xF4, KXLIB_ERR_IF_NO_PROGRAM,         kIf,                                KXLIB_ERR_IF_NO_PROGRAM,            kIf},
    {0xEB, kIf,                             kIf,                                kIf,                                KXLIB_ERR_IF_MEM_VERIFY},
    {0xEC, kIf,                             KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING, kIf,                                kIf},
    {0xED, KXLIB_ERR_IF_PROGRAM_IS_RUNNING, 0,                                  kIf,                                kIf},
    {0xFB, KXLIB_ERR_DOWNLOAD_CRC,          kIf,                                kIf,                                kIf},
    {0xFC, kIf,                             kIf,                                KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK, kIf},
    {0xFF, kIf,                             kIf,                                KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER, KXLIB_ERR_IF_MEM_ADDRESS},
};

uint32_t ColumnOf(const KxStatusRow& row, KxStatusColumn column) {
    switch (column) {
    case KxStatusColumn::Start:
        return row.start;
    case KxStatusColumn::Stop:
        return row.stop;
    case KxStatusColumn::ProgramName:
        return row.programName;
    case KxStatusColumn::WriteMemory:
        return row.writeMemory;
    }
    // Reached only by a column value outside the four enumerators, which then acts like an
    // unlisted byte.
    return kIf;
}

}  // namespace

// The first matching entry wins, so a repeated status takes its earlier result; an empty span
// gives the interface code for every byte.
uint32_t LookupKxStatus(std::span<const KxStatusCode> table, uint8_t status) {
    for (const KxStatusCode& entry : table) {
        if (entry.status == status) {
            return entry.result;
        }
    }
    return KxInterfaceCode(status);
}

uint32_t MapKxStatus(KxStatusColumn column, uint8_t status) {
    for (const KxStatusRow& row : kStatusTable) {
        if (row.status == status) {
            // A kIf cell is swapped here for the byte's interface code.
            return KxResultOrInterfaceCode(ColumnOf(row, column), status);
        }
    }
    return KxInterfaceCode(status);
}
