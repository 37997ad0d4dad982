// What kxload asks of the system about its console: its command line and
// character set, whether an output is a terminal and how wide it is, and the
// signals that ask kxload to stop.  Each system gives them in files of its
// own (posix/, windows/).
#pragma once

#include <cstdio>

namespace kxload {

// Makes the command line and the console speak UTF-8 where the system does
// not already (argv may be replaced by UTF-8 copies that live as long as the
// process).
void PrepareConsole(int& argc, char**& argv);

// What asked kxload to stop.
enum class StopRequest { None, Interrupt /* Ctrl-C */, HangUp /* the terminal went away */, Terminate };

// From now on a stop request is only noted (and said on standard error); the
// work stops at its next safe point, for a download after the current block,
// so the box and the library are left in order.  A second request ends
// kxload at once.
void CatchStopRequests();
// The first request that came, or None.
StopRequest PendingStop();
// The exit status a shell shows for a process that such a signal ended:
// 130, 129, 143.
int StopStatus(StopRequest request);
// "SIGINT", "SIGHUP", "SIGTERM".
const char* StopSignalName(StopRequest request);
// Ends kxload as the signal would have, once its work is put in order, so
// that a calling shell or script sees it stopped (a shell loop around kxload
// ends too); where the system has no such signals, exits with StopStatus.
[[noreturn]] void EndAsStopped(StopRequest request);

bool IsTerminal(std::FILE* stream);
// The columns of the terminal behind the stream, asked afresh at every call
// so that a resize counts; 0 when not known.
unsigned TerminalColumns(std::FILE* stream);

}  // namespace kxload
