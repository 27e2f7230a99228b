// Compiled with only the video layer's include path: the runner above it
// must not be reachable. The test that builds this expects a failure.
#include "tools/script_runner.h"
#include "video/timelapse.h"
