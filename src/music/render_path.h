#pragma once

// Which code the renderer's hot loops (the voice mixer and the 16-bit
// conversion) run: vector code for processors with AVX2, chosen at run time,
// or the portable loops. Both give the same bytes; the choice is only speed.
namespace miravel::music {

enum class RenderPath { portable, avx2 };

bool avx2Supported();
// The path a program starts on: the processor's best, unless forced is
// "portable" (the value of MIRAVEL_RENDER_PATH; "avx2" or anything else
// leaves the processor's choice).
RenderPath chooseRenderPath(const char* forced, bool avx2Available);
RenderPath renderPath();
// For tests and measurements: avx2 is taken only where the processor has it.
// Returns the path now in use. Not to be called while a song renders.
RenderPath setRenderPath(RenderPath path);

}  // namespace miravel::music
