// The main window's rendering engines: choosing OpenGL or the software renderer, rebuilding the
// renderers on the editor's request, and the answer to a graphics adapter whose shaders failed.
#pragma once

#include <functional>
#include <string>

#include "core/base/update.h"
#include "render/data/renderer_intf.h"

namespace quorix {

class TMainForm;

// Stores the choice in display/opengl.use, gives the chosen factory to the shared renderer creator
// and checks ViewEngineOpenGL by the stored choice. Where no OpenGL context can be made the software
// engine stays, and the choice stays stored for the next start.
void SetMainFormOpenGL(TMainForm& form, bool useOpenGL);
// Gives the factory to the shared renderer creator, whose listeners rebuild their renderers, under
// the wait cursor and with the window's drawing held; both are restored whatever the listeners
// raise, and what they raise goes on to the caller.
void SwitchRenderer(TMainForm& form, CRendererFactoryClass factory);
// Rebuilds every renderer: the OpenGL engine through the software one and back; the software
// engine has nothing to rebuild.
void RecreateRenderer(TMainForm& form);

// Whether an OpenGL context can be made and answers a renderer string; tests may replace it.
using TOpenGLProbe = std::function<bool()>;
void SetOpenGLProbe(TOpenGLProbe probe);

// The page that explains a graphics problem for the adapter; false when it could not show it.
using TShaderProblemPage = std::function<bool(const std::string& adapter)>;
void SetShaderProblemPage(TShaderProblemPage page);

// The warning shown in place of the page, the adapter named in both its places.
std::string GraphicsProblemText(const std::string& adapter);

// The window's answer to ShadowMapFailedMessage: photorealism off, then the page or the warning.
// A problem that arrives while the previous one is shown (lock held) is dropped; the lock is
// released whatever a step raises, and that goes on to the caller.
void HandleGraphicsProblem(TMainForm& form, TBinaryLock& lock);

}  // namespace quorix
