// The GL layer behind these brackets is not written yet, so a frame can only
// be bracketed while the GPU path is off. With it on, every bracket reports
// the GL frame as failed, which makes the pass fail as a GL set-up failure
// would.
#include "render/gl/QFRendererGpu.h"

#include "render/gl/OGLFlag.h"

bool beginHostFrame(QFRenderer&, bool) { return !oglIsEnabled(kOglGpu); }
bool endHostFrame(QFRenderer&) { return !oglIsEnabled(kOglGpu); }
bool beginPreviewFrame(QFRenderer&) { return !oglIsEnabled(kOglGpu); }
bool endPreviewFrame(QFRenderer&) { return !oglIsEnabled(kOglGpu); }
