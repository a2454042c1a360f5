#pragma once
// SIGTERM, SIGINT and SIGHUP as something an event loop can wait for. The handler only sets a
// flag and writes a byte into a pipe (both async-signal-safe); the loop polls the pipe beside
// its display connection and asks `requested()` between events, so the program ends through
// its ordinary path: windows destroyed, the display closed, nothing left behind.
//
// A signal handler is the process's, so at most one object exists at a time; while it lives,
// the three signals no longer end the process at once.

namespace ondessa::platform::linuxos {

class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals(); // the signals' earlier handlers come back
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has arrived; -1 where no pipe could be made (then only the flag
    // tells, at the next look).
    int descriptor() const;
    bool requested() const;
};

} // namespace ondessa::platform::linuxos
