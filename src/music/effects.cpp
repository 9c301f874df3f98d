#include "music/effects.h"

// The volume-column commands and the effects are not played yet: cells play
// their notes and instruments only.
namespace miravel::music {

void volumeColumnRowStart(Song&, ChannelState&, const Cell&, SampleRecord&) {}
void volumeColumnLaterTick(Song&, ChannelState&, const Cell&, SampleRecord&) {}
void effectRowStart(Song&, ChannelState&, const Cell&, SampleRecord&) {}
void effectLaterTick(Song&, ChannelState&, const Cell&, SampleRecord&) {}

}  // namespace miravel::music
