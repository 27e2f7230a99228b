// Compiled with only the surface layer's include path: including a layer
// above it must not build. The test that builds this expects a failure.
#include "engine/canvas.h"
#include "surface/surface.h"
