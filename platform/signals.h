#ifndef TRESK_PLATFORM_SIGNALS_H_
#define TRESK_PLATFORM_SIGNALS_H_

// What the signal handlers installed by NewSignalWaiter() have seen. A
// handler can reach nothing but process-wide state, so these flags are the
// one place where the program keeps it; everything else is passed along.

namespace tresk {

// SIGHUP has arrived (the caller hung up).
bool HangupArrived();

// SIGTERM or SIGINT has arrived.
bool TerminateArrived();

// True once for each run of SIGWINCH since the last call: the terminal
// changed its size and the console must be drawn anew.
bool TakeWindowChanged();

}  // namespace tresk

#endif  // TRESK_PLATFORM_SIGNALS_H_
