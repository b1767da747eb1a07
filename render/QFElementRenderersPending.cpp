// Element types whose renderers are not written yet draw nothing and
// succeed, so that flares holding them still render their other elements.
// Each line goes when its type gets its real renderer.
#include "render/QFElementRenderers.h"
