#pragma once
// Which turns of an event loop read the clock. A loop that yields hundreds of times between
// frames finds nothing to do on almost every turn, and reading the clock on each of them was
// most of its cost (under Wine a read is a system call). Right after something was served the
// next few turns read it, so whatever fell due meanwhile is served at once; after that, one
// turn in kStride does.

namespace ondessa::platform {

class IdleTurns {
public:
    static constexpr unsigned kEagerTurns = 8;
    static constexpr unsigned kStride = 32;

    // Something was served, presented or waited for: time may have moved a lot.
    void busy() { m_idle = 0; }

    // One more turn with nothing done yet; true when this turn should read the clock.
    bool readsClock()
    {
        const unsigned turn = m_idle++; // wraps after 2^32 idle turns into a few eager reads: harmless
        return turn < kEagerTurns || (turn - kEagerTurns) % kStride == kStride - 1;
    }

private:
    unsigned m_idle = 0;
};

} // namespace ondessa::platform
