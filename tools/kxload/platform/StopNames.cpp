/*
 * Maps each stop request to its shell exit status and its signal name through one table, so the
 * two lookups always agree; None has no row, so it gives status 0 and an empty name.
 */
#include "tools/kxload/platform/Console.h"

namespace kxload {

namespace {

struct StopRow {
    StopRequest request;
    int status;
    const char* signalName;
};

// 128 + the signal's number, as POSIX shells report it.
constexpr StopRow kStopRows[] = {
    {StopRequest::Interrupt, 130, "SIGINT"},
    {StopRequest::HangUp, 129, "SIGHUP"},
    {StopRequest::Terminate, 143, "SIGTERM"},
};

const StopRow* FindStop(StopRequest request) {
    for (const StopRow& row : kStopRows) {
        if (row.request == request) return &row;
    }
    return nullptr;
}

}  // namespace

int StopStatus(StopRequest request) {
    const StopRow* row = FindStop(request);
    return row != nullptr ? row->status : 0;
}

const char* StopSignalName(StopRequest request) {
    const StopRow* row = FindStop(request);
    return row != nullptr ? row->signalName : "";
}

}  // namespace kxload
