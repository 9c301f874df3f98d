#pragma once

// What the player holds right now, for tests that check that a stop, a failed
// start or a song's end leaves nothing behind.
namespace miravel::music {

struct PlayerHoldings {
    bool mixingThread;  // a thread not yet joined, running or ended
    bool device;        // the sound device is open
    bool song;          // song memory is allocated
};

PlayerHoldings playerHoldings();

}  // namespace miravel::music
