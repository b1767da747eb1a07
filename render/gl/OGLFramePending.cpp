// Stand-ins until the GL frame layer exists: there is no GL state to clear,
// and with no GL context an element drawn on the GPU path cannot have
// succeeded. Each line goes when the real operation lands.
#include "render/gl/OGLFrame.h"

void oglClear() {}
bool oglResetTexEnv() { return false; }
