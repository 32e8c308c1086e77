/*
 * Runs vertex and fragment programs as linked GLSL program objects behind plain handles.
 * cgCreateProgram compiles one stage, binding records it in gBound, and Settle finds or makes the
 * TLinked for the enabled stages and puts it to use. SetValues stores a value in its parameter and
 * raises the version; Send later compares that version with what the link last received, whether
 * called at once, by SendPending on update or by SendAll on a change of pair. The bound programs,
 * the link in use, the last error and the entry points are process-wide and unlocked. A stage has
 * to be enabled before Settle counts its program.
 */
#include "platform/cg/cg.h"

#include <QtGui/qopengl.h>

#include <QOpenGLContext>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorix::cg {

namespace {

// The GL 2.0 entry points of shader objects, fetched from the current context when it changes.
struct TGlsl {
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLGETSHADERIVPROC getShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC deleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
  PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLGETACTIVEUNIFORMPROC getActiveUniform = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLUNIFORM1FVPROC uniform1fv = nullptr;
  PFNGLUNIFORM2FVPROC uniform2fv = nullptr;
  PFNGLUNIFORM3FVPROC uniform3fv = nullptr;
  PFNGLUNIFORM4FVPROC uniform4fv = nullptr;
  PFNGLUNIFORMMATRIX3FVPROC uniformMatrix3fv = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;
  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
};

// One table serves the whole process, so it holds the pointers of one context at a time, the one
// in gLoadedFor.
TGlsl gGl;
QOpenGLContext* gLoadedFor = nullptr;
// True only when every fetch for gLoadedFor gave a pointer; a single missing one makes Gl() return
// nullptr for that context.
bool gComplete = false;

// Takes the pointer type from the field it fills, so the cast matches the declaration. It can only
// lower gComplete, which is why Gl() sets that to true before the first fetch.
template <class F>
void Fetch(QOpenGLContext* context, F& pointer, const char* name) {
  pointer = reinterpret_cast<F>(context->getProcAddress(name));
  gComplete = gComplete && pointer != nullptr;
}

// The entry points of the current context; nullptr without one that has them all.
const TGlsl* Gl() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return nullptr;
  // The pointers are fetched once per change of context, not per call. A context that lacks some
  // is remembered too, so asking again gives nullptr without a new round of fetches.
  if (context != gLoadedFor) {
    gComplete = true;
    Fetch(context, gGl.createShader, "glCreateShader");
    Fetch(context, gGl.shaderSource, "glShaderSource");
    Fetch(context, gGl.compileShader, "glCompileShader");
    Fetch(context, gGl.getShaderiv, "glGetShaderiv");
    Fetch(context, gGl.getShaderInfoLog, "glGetShaderInfoLog");
    Fetch(context, gGl.deleteShader, "glDeleteShader");
    Fetch(context, gGl.createProgram, "glCreateProgram");
    Fetch(context, gGl.attachShader, "glAttachShader");
    Fetch(context, gGl.bindAttribLocation, "glBindAttribLocation");
    Fetch(context, gGl.linkProgram, "glLinkProgram");
    Fetch(context, gGl.getProgramiv, "glGetProgramiv");
    Fetch(context, gGl.getProgramInfoLog, "glGetProgramInfoLog");
    Fetch(context, gGl.deleteProgram, "glDeleteProgram");
    Fetch(context, gGl.useProgram, "glUseProgram");
    Fetch(context, gGl.getActiveUniform, "glGetActiveUniform");
    Fetch(context, gGl.getUniformLocation, "glGetUniformLocation");
    Fetch(context, gGl.uniform1i, "glUniform1i");
    Fetch(context, gGl.uniform1fv, "glUniform1fv");
    Fetch(context, gGl.uniform2fv, "glUniform2fv");
    Fetch(context, gGl.uniform3fv, "glUniform3fv");
    Fetch(context, gGl.uniform4fv, "glUniform4fv");
    Fetch(context, gGl.uniformMatrix3fv, "glUniformMatrix3fv");
    Fetch(context, gGl.uniformMatrix4fv, "glUniformMatrix4fv");
    Fetch(context, gGl.activeTexture, "glActiveTexture");
    gLoadedFor = context;
  }
  return gComplete ? &gGl : nullptr;
}

// Link binds these before linking. High numbers keep the two away from the low generic attributes,
// which some drivers alias with built-in ones such as gl_Vertex.
constexpr GLuint kTangentAttribute = 14;
constexpr GLuint kBinormalAttribute = 15;

}  // namespace

// One named value or texture of a program. It exists whether or not a shader uses the name, and
// its address stays the same until the program is destroyed, so it serves as the caller's handle
// and as a key in TLinked::deliveries.
struct TCgParameterRecord {
  TCgProgram* program = nullptr;
  std::string name;
  // Entries from count up to 16 are zero, so a uniform wider than the value set reads zeros for
  // the rest.
  std::array<float, 16> values{};
  std::int32_t count = 0;
  // Rises with every new value; a linked program remembers the one it last received.
  std::uint64_t version = 0;
  // True while the parameter stands in its program's pending list, which keeps it from being
  // listed twice.
  bool pending = false;
  // The delivery record of the link this value last went to, found again without a search.
  std::uint64_t deliveryLink = 0;
  // A TSlot inside the deliveries of the link whose serial is deliveryLink. It may be followed
  // only while that serial equals the serial of a living link; Send checks this first.
  void* delivery = nullptr;
  // Set by the first texture call and never cleared; it marks that the parameter is already in its
  // program's samplers list.
  bool sampler = false;
  bool textureEnabled = false;
  GLuint texture = 0;
};

// One compiled stage with its parameters. The context owns it, and it owns its parameter records.
struct TCgProgram {
  TCgContext* context = nullptr;
  CGprofile profile = CG_PROFILE_UNKNOWN;
  GLuint shader = 0;
  // Held by pointer so that handles, byName, pending and samplers stay valid when the vector
  // grows.
  std::vector<std::unique_ptr<TCgParameterRecord>> parameters;
  std::unordered_map<std::string, TCgParameterRecord*> byName;
  // Parameters given a value since the program's values last went to its linked program.
  std::vector<TCgParameterRecord*> pending;
  // Parameters that were given a texture state, each once; SendAll binds their textures anew
  // whenever a link is put to use.
  std::vector<TCgParameterRecord*> samplers;
};

namespace {

// One active uniform of a linked program. A unit of 0 or more marks a sampler and names its
// texture unit; -1 marks a plain value.
struct TUniform {
  GLint location = -1;
  GLenum type = 0;
  GLint unit = -1;
};

// What one link has received of one parameter. The uniform is null when the link has none of that
// name, and sent is the version last delivered; 0 matches a parameter that was never set, so
// nothing goes out for it.
struct TSlot {
  const TUniform* uniform = nullptr;
  std::uint64_t sent = 0;
};

// One vertex and fragment pair linked into a program object (either may be missing).
struct TLinked {
  // Unique in the process, also after a link is gone.
  std::uint64_t serial = 0;
  TCgProgram* vertex = nullptr;
  TCgProgram* fragment = nullptr;
  GLuint program = 0;
  // A failed pair stays in the context's links with its log, so binding it again reports the same
  // error without linking again.
  bool failed = false;
  std::string log;
  std::unordered_map<std::string, TUniform> uniforms;
  // Send keeps pointers to these slots. An unordered_map leaves its elements in place when it
  // grows, which a flat container would not.
  std::unordered_map<const TCgParameterRecord*, TSlot> deliveries;

  // False for a null program, so a stage without a program never matches a link that lacks that
  // stage.
  bool holds(const TCgProgram* p) const { return p && (vertex == p || fragment == p); }
};

}  // namespace

// Owns the programs and the links made from them. A link refers to its programs by plain pointer,
// so it has to go before either of them does.
struct TCgContext {
  std::vector<std::unique_ptr<TCgProgram>> programs;
  std::vector<std::unique_ptr<TLinked>> links;
  std::string listing;
  // True when new values wait for an update or a change of pair instead of going straight to a
  // link in use.
  bool deferred = false;
};

namespace {

CGerrorHandlerFunc gHandler = nullptr;
void* gHandlerData = nullptr;
CGerror gError = CG_NO_ERROR;
TCgCounters gCounters;

// What is bound now: the program of each stage, whether the stage is on, and the link in use.
std::array<TCgProgram*, 2> gBound{};
// Counts up and is never reset. Since no serial returns, a parameter's cached delivery of a
// deleted link cannot be taken for one of a newer link, even at the same address.
std::uint64_t gLinkSerial = 0;
std::array<bool, 2> gEnabled{};
TLinked* gCurrent = nullptr;

// Records the error before calling the handler, because the handler may leave by an exception.
// Callers therefore finish their cleanup and set the listing first, and return straight after.
void Raise(CGcontext context, CGerror error) {
  gError = error;
  if (gHandler) gHandler(context, error, gHandlerData);
}

// Gives the index into gBound and gEnabled: 0 for vertex, 1 for fragment. Other profiles give -1,
// which has to be ruled out before it is used as an index.
int StageOf(CGprofile profile) {
  return profile == CG_PROFILE_GLSLV ? 0 : profile == CG_PROFILE_GLSLF ? 1 : -1;
}

// The entry name is pasted into the shader source as a macro name and as a call, so only ASCII
// letters, digits and underscores pass, with no digit first: "pass2" is taken, "2pass" is not.
// "main" is refused because the wrapper defines it.
bool IsIdentifier(std::string_view name) {
  if (name.empty() || name == "main") return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Doubles as the test for samplers: 0 means that the uniform type takes a plain value.
GLenum TextureTarget(GLenum samplerType) {
  switch (samplerType) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_1D_SHADOW:
      return GL_TEXTURE_1D;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
      return GL_TEXTURE_2D;
    case GL_SAMPLER_3D:
      return GL_TEXTURE_3D;
    case GL_SAMPLER_CUBE:
      return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_2D_RECT_SHADOW:
      return GL_TEXTURE_RECTANGLE;
    default:
      return 0;
  }
}

// Without entry points it only forgets the link, leaving GL as it is. Forgetting is needed either
// way, since callers may be about to delete the link.
void UseNone(const TGlsl* gl) {
  if (gCurrent && gl) gl->useProgram(0);
  gCurrent = nullptr;
}

const TUniform* UniformOf(TLinked& link, const std::string& name) {
  const auto found = link.uniforms.find(name);
  return found == link.uniforms.end() ? nullptr : &found->second;
}

// The uniform's declared type decides the call, not the number of values set: a vec4 uniform given
// two values receives x, y, 0, 0. Matrices are passed with GL_TRUE because the values are stored
// row by row while GL keeps columns.
inline void SendValue(const TGlsl& gl, const TUniform& u, const TCgParameterRecord& p) {
  const float* v = p.values.data();
  ++gCounters.uniformSends;
  switch (u.type) {
    case GL_FLOAT:
      gl.uniform1fv(u.location, 1, v);
      break;
    case GL_FLOAT_VEC2:
      gl.uniform2fv(u.location, 1, v);
      break;
    case GL_FLOAT_VEC3:
      gl.uniform3fv(u.location, 1, v);
      break;
    case GL_FLOAT_VEC4:
      gl.uniform4fv(u.location, 1, v);
      break;
    case GL_FLOAT_MAT3: {
      // The upper left of a 4 x 4 value, row by row.
      const std::array<float, 9> m{v[0], v[1], v[2], v[4], v[5], v[6], v[8], v[9], v[10]};
      gl.uniformMatrix3fv(u.location, 1, GL_TRUE, m.data());
      break;
    }
    case GL_FLOAT_MAT4:
      gl.uniformMatrix4fv(u.location, 1, GL_TRUE, v);
      break;
    case GL_INT:
    case GL_BOOL:
      // Integers and booleans travel as floats and lose their fraction here, so 2.7 arrives as 2.
      gl.uniform1i(u.location, static_cast<GLint>(v[0]));
      break;
    default:
      // Takes back the count made above, as a type not listed here causes no glUniform call.
      --gCounters.uniformSends;
      break;
  }
}

// Finds the link's delivery record of the parameter, made on the first send to that link.
[[gnu::noinline]] void FindDelivery(TLinked& link, TCgParameterRecord& p) {
  // try_emplace keeps an existing slot with its sent version, so a parameter that moves between
  // links and comes back is not sent again unless it changed in between.
  auto [slot, made] = link.deliveries.try_emplace(&p);
  if (made) slot->second.uniform = UniformOf(link, p.name);
  p.deliveryLink = link.serial;
  p.delivery = &slot->second;
}

// Sends the parameter's value to the link when the link has not had it yet. Inline: with the
// delivery record found, a value costs about what the glUniform call does.
inline void Send(const TGlsl& gl, TLinked& link, TCgParameterRecord& p) {
  if (p.deliveryLink != link.serial) FindDelivery(link, p);
  TSlot& slot = *static_cast<TSlot*>(p.delivery);
  if (slot.sent == p.version) return;
  // Marked as sent even when the link has no such uniform, so the parameter is skipped until its
  // next change. Samplers are left out below because their uniform holds the unit number set in
  // Link, which a value would overwrite.
  slot.sent = p.version;
  if (slot.uniform && slot.uniform->unit < 0 && p.count > 0) SendValue(gl, *slot.uniform, p);
}

// Binds the texture to the unit Link gave the sampler, or texture 0 while the parameter is
// disabled. A name that the link lacks, or that is no sampler there, is passed over.
void ApplyTexture(const TGlsl& gl, TLinked& link, const TCgParameterRecord& p) {
  const TUniform* u = UniformOf(link, p.name);
  if (!u || u->unit < 0) return;
  gl.activeTexture(GL_TEXTURE0 + static_cast<GLenum>(u->unit));
  glBindTexture(TextureTarget(u->type), p.textureEnabled ? p.texture : 0);
  gl.activeTexture(GL_TEXTURE0);
}

// Sends only what changed since the last delivery. A parameter set five times stands in the list
// once, so just its last value goes out.
void SendPending(const TGlsl& gl, TLinked& link, TCgProgram* program) {
  if (!program) return;
  for (TCgParameterRecord* p : program->pending) {
    p->pending = false;
    Send(gl, link, *p);
  }
  program->pending.clear();
}

// Walks all parameters rather than the pending ones, since a value may have left the pending list
// by going to another link. With a parameter at version 3 that this link last got at version 2,
// Send delivers it; at 3 it does nothing. Textures have no version: their bindings belong to the
// texture units, which other links share, so they are bound each time.
void SendAll(const TGlsl& gl, TLinked& link) {
  for (TCgProgram* program : {link.vertex, link.fragment}) {
    if (!program) continue;
    for (auto& p : program->parameters) {
      p->pending = false;
      Send(gl, link, *p);
    }
    program->pending.clear();
    for (const TCgParameterRecord* p : program->samplers) ApplyTexture(gl, link, *p);
  }
}

std::string ProgramLog(const TGlsl& gl, GLuint program) {
  GLint length = 0;
  gl.getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) gl.getProgramInfoLog(program, length, nullptr, log.data());
  // The length GL reports includes the closing zero, so the text is cut at the first zero.
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  return log;
}

// Links the pair and reads its uniforms; the samplers get their units.
void Link(const TGlsl& gl, TLinked& link) {
  ++gCounters.links;
  link.program = gl.createProgram();
  for (const TCgProgram* stage : {link.vertex, link.fragment})
    if (stage) gl.attachShader(link.program, stage->shader);
  // Attribute locations take effect only at the next link, so both are bound before linkProgram.
  gl.bindAttribLocation(link.program, kTangentAttribute, "tangent");
  gl.bindAttribLocation(link.program, kBinormalAttribute, "binormal");
  gl.linkProgram(link.program);
  GLint linked = GL_FALSE;
  gl.getProgramiv(link.program, GL_LINK_STATUS, &linked);
  link.log = ProgramLog(gl, link.program);
  if (linked != GL_TRUE) {
    link.failed = true;
    // Only the GL object goes; the record stays with its log for Settle to report.
    gl.deleteProgram(link.program);
    link.program = 0;
    return;
  }
  GLint count = 0;
  gl.getProgramiv(link.program, GL_ACTIVE_UNIFORMS, &count);
  GLint units = 0;
  // glUniform acts on the program in use, so the new one has to be in use before the sampler units
  // are set. Settle updates gCurrent after this returns.
  gl.useProgram(link.program);
  for (GLint i = 0; i < count; ++i) {
    std::array<char, 256> name{};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl.getActiveUniform(link.program, static_cast<GLuint>(i), name.size(), &length, &size, &type,
                        name.data());
    std::string key(name.data(), static_cast<std::size_t>(length));
    // Built-in uniforms are listed among the active ones but have no location to set.
    if (key.starts_with("gl_")) continue;
    // Drivers list an array under its first element, so "weights[0]" is kept as "weights" and is
    // found by its plain name. The location is still asked for with the full name below.
    if (key.ends_with("[0]")) key.resize(key.size() - 3);
    TUniform u{gl.getUniformLocation(link.program, name.data()), type, -1};
    if (TextureTarget(type) != 0) {
      // Samplers alone use up units: a 2D sampler, a vec4 and a cube sampler, listed in that
      // order, get units 0, -1 and 1.
      u.unit = units++;
      gl.uniform1i(u.location, u.unit);
    }
    link.uniforms.emplace(std::move(key), u);
  }
}

// Puts the pair of bound programs to use. alone: a single bound stage is used too (at update);
// else the bound stages are used only once both are there.
void Settle(bool alone) {
  // A program bound to a disabled stage counts as absent, though it stays in gBound.
  TCgProgram* vertex = gEnabled[0] ? gBound[0] : nullptr;
  TCgProgram* fragment = gEnabled[1] ? gBound[1] : nullptr;
  // The pair is already in use, so binding it again costs no GL call. Values still pending are
  // left for the update.
  if (gCurrent && gCurrent->vertex == vertex && gCurrent->fragment == fragment) return;
  const TGlsl* gl = Gl();
  if (!vertex && !fragment) {
    UseNone(gl);
    return;
  }
  if (!alone && (!vertex || !fragment)) return;
  TCgContext* context = vertex ? vertex->context : fragment->context;
  if (!gl) {
    Raise(context, CG_NO_GL_CONTEXT_ERROR);
    return;
  }
  // A link is kept in one context, and destroying a program searches only that program's own
  // context. A mixed pair could thus outlive one of its programs, so it is refused.
  if (vertex && fragment && vertex->context != fragment->context) {
    UseNone(gl);
    context->listing = "the programs belong to different contexts";
    Raise(context, CG_PROGRAM_BIND_ERROR);
    return;
  }
  TLinked* link = nullptr;
  for (const auto& l : context->links)
    if (l->vertex == vertex && l->fragment == fragment) link = l.get();
  if (!link) {
    link = context->links.emplace_back(std::make_unique<TLinked>()).get();
    link->serial = ++gLinkSerial;
    link->vertex = vertex;
    link->fragment = fragment;
    Link(*gl, *link);
  }
  if (link->failed) {
    // A pair that does not link runs nothing rather than what ran before.
    gl->useProgram(0);
    // The state and the listing are set before Raise, so a handler that throws leaves no link
    // marked as in use.
    gCurrent = nullptr;
    context->listing = link->log;
    Raise(context, CG_PROGRAM_BIND_ERROR);
    return;
  }
  gl->useProgram(link->program);
  gCurrent = link;
  // Has to follow useProgram, since the uniform calls go to the program in use.
  SendAll(*gl, *link);
}

bool Check(CGparameter p) {
  if (p) return true;
  Raise(nullptr, CG_INVALID_PARAM_HANDLE_ERROR);
  return false;
}

// Keeps a new value and sends it now when the setting is immediate and its program is in use.
// The count is known at compile time, so the copy unrolls.
template <std::int32_t count, class T>
void SetValues(CGparameter p, const T* v) {
  if (!Check(p)) return;
  ++gCounters.parameterSets;
  for (std::int32_t i = 0; i < count; ++i) p->values[static_cast<std::size_t>(i)] = static_cast<float>(v[i]);
  // What a longer value left behind reads as zero.
  if (p->count > count) std::fill(p->values.begin() + count, p->values.begin() + p->count, 0.0f);
  p->count = count;
  ++p->version;
  // A link in use was put to use with the entry points loaded: the value goes straight to it, as
  // a glUniform call of the caller's would.
  if (gCurrent && gCurrent->holds(p->program) && !p->program->context->deferred)
    return Send(gGl, *gCurrent, *p);
  // Reached in deferred mode or when the program is not in use; the value waits here for the next
  // update or change of pair.
  if (!p->pending) {
    p->pending = true;
    p->program->pending.push_back(p);
  }
}

// Stores the texture and its switch together and applies them at once if the program is in use, in
// deferred mode too. Otherwise SendAll applies them when a link with this program is put to use.
void SetTextureState(CGparameter p, GLuint texture, bool enabled) {
  if (!Check(p)) return;
  ++gCounters.parameterSets;
  if (!p->sampler) {
    p->sampler = true;
    p->program->samplers.push_back(p);
  }
  p->texture = texture;
  p->textureEnabled = enabled;
  const TGlsl* gl = Gl();
  if (gCurrent && gCurrent->holds(p->program) && gl) ApplyTexture(*gl, *gCurrent, *p);
}

// Deletes every link that contains the program. The one in use is released first, so gCurrent
// never points to a freed record. Without entry points the records go, but no GL call is made.
void ForgetLinksOf(TCgContext& context, const TCgProgram* program, const TGlsl* gl) {
  std::erase_if(context.links, [&](const std::unique_ptr<TLinked>& link) {
    if (!link->holds(program)) return false;
    if (gCurrent == link.get()) UseNone(gl);
    if (gl && link->program) gl->deleteProgram(link->program);
    return true;
  });
}

}  // namespace

// A null handler ends the callbacks; errors are still recorded for cgGetError.
void cgSetErrorHandler(CGerrorHandlerFunc handler, void* data) {
  gHandler = handler;
  gHandlerData = data;
}

CGerror cgGetError() {
  return std::exchange(gError, CG_NO_ERROR);
}

const char* cgGetErrorString(CGerror error) {
  switch (error) {
    case CG_NO_ERROR:
      return "No error has occurred.";
    case CG_COMPILER_ERROR:
      return "The compile returned an error.";
    case CG_INVALID_PARAMETER_ERROR:
      return "The parameter used is invalid.";
    case CG_INVALID_PROFILE_ERROR:
      return "The profile is not supported.";
    case CG_PROGRAM_LOAD_ERROR:
      return "The program could not load.";
    case CG_PROGRAM_BIND_ERROR:
      return "The program could not bind.";
    case CG_INVALID_ENUMERANT_ERROR:
      return "Invalid enumerant parameter.";
    case CG_INVALID_CONTEXT_HANDLE_ERROR:
      return "Invalid context handle.";
    case CG_INVALID_PROGRAM_HANDLE_ERROR:
      return "Invalid program handle.";
    case CG_INVALID_PARAM_HANDLE_ERROR:
      return "Invalid parameter handle.";
    case CG_NO_GL_CONTEXT_ERROR:
      return "No OpenGL 2.0 context is current.";
  }
  return "Unknown error.";
}

// The text belongs to the context and holds until its listing next changes, so copy it to keep it
// longer.
const char* cgGetLastListing(CGcontext context) {
  return context ? context->listing.c_str() : "";
}

CGcontext cgCreateContext() {
  return new TCgContext;
}

void cgDestroyContext(CGcontext context) {
  if (!context) {
    Raise(nullptr, CG_INVALID_CONTEXT_HANDLE_ERROR);
    return;
  }
  // Takes ownership at once, so the context is freed on leaving. Each cgDestroyProgram call
  // removes its program from the vector, which ends the loop, and removes its links while the
  // context still exists.
  std::unique_ptr<TCgContext> owned(context);
  while (!owned->programs.empty()) cgDestroyProgram(owned->programs.back().get());
}

void cgSetLockingPolicy(CGenum policy) {
  if (policy != CG_NO_LOCKS_POLICY) Raise(nullptr, CG_INVALID_ENUMERANT_ERROR);
}

void cgSetParameterSettingMode(CGcontext context, CGenum mode) {
  if (!context) return Raise(nullptr, CG_INVALID_CONTEXT_HANDLE_ERROR);
  if (mode != CG_DEFERRED_PARAMETER_SETTING && mode != CG_IMMEDIATE_PARAMETER_SETTING)
    return Raise(context, CG_INVALID_ENUMERANT_ERROR);
  // Changing to immediate setting sends nothing by itself: values already pending wait for the
  // next update or change of pair.
  context->deferred = mode == CG_DEFERRED_PARAMETER_SETTING;
}

CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* text, CGprofile profile,
                          const char* entry, const char** args) {
  if (!context) {
    Raise(nullptr, CG_INVALID_CONTEXT_HANDLE_ERROR);
    return nullptr;
  }
  const int stage = StageOf(profile);
  if (stage < 0) {
    Raise(context, CG_INVALID_PROFILE_ERROR);
    return nullptr;
  }
  // An argument list is accepted when it is null or ends at its first entry.
  if (type != CG_SOURCE || !text || (args && *args)) {
    Raise(context, CG_INVALID_ENUMERANT_ERROR);
    return nullptr;
  }
  const std::string name = entry ? entry : "";
  if (!IsIdentifier(name)) {
    context->listing = "the entry \"" + name + "\" is no identifier";
    Raise(context, CG_COMPILER_ERROR);
    return nullptr;
  }
  const TGlsl* gl = Gl();
  if (!gl) {
    Raise(context, CG_NO_GL_CONTEXT_ERROR);
    return nullptr;
  }
  // The macros let one text hold many programs, and the #line directive restarts the numbering so
  // that the compiler's log counts from the caller's text and not from the lines put before it.
  const std::string source = std::string("#version 120\n#define ") +
                             (stage == 0 ? "STAGE_VERTEX" : "STAGE_FRAGMENT") + "\n#define ENTRY_" + name +
                             "\n#line 1\n" + text + "\nvoid main() { " + name + "(); }\n";
  ++gCounters.compiles;
  const GLuint shader = gl->createShader(stage == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* sources[] = {source.c_str()};
  gl->shaderSource(shader, 1, sources, nullptr);
  gl->compileShader(shader);
  GLint compiled = GL_FALSE;
  gl->getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  GLint length = 0;
  gl->getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) gl->getShaderInfoLog(shader, length, nullptr, log.data());
  // find gives npos when there is no zero, and min then keeps the whole log.
  log.resize(std::min(log.size(), log.find('\0')));
  // Kept on success too, so warnings can be read and an older log does not linger.
  context->listing = std::move(log);
  if (compiled != GL_TRUE) {
    // The shader is deleted before Raise, because a throwing handler would skip anything after it.
    gl->deleteShader(shader);
    Raise(context, CG_COMPILER_ERROR);
    return nullptr;
  }
  auto program = std::make_unique<TCgProgram>();
  program->context = context;
  program->profile = profile;
  program->shader = shader;
  return context->programs.emplace_back(std::move(program)).get();
}

void cgCompileProgram(CGprogram program) {
  if (!program) Raise(nullptr, CG_INVALID_PROGRAM_HANDLE_ERROR);
}

void cgDestroyProgram(CGprogram program) {
  if (!program) return Raise(nullptr, CG_INVALID_PROGRAM_HANDLE_ERROR);
  TCgContext& context = *program->context;
  const TGlsl* gl = Gl();
  // Cleared first, so that a later Settle cannot link a program that is gone.
  for (TCgProgram*& bound : gBound)
    if (bound == program) bound = nullptr;
  // Links go before the program, as their deliveries are keyed by its parameter records.
  ForgetLinksOf(context, program, gl);
  if (gl) gl->deleteShader(program->shader);
  std::erase_if(context.programs, [program](const auto& p) { return p.get() == program; });
}

CGparameter cgGetNamedParameter(CGprogram program, const char* name) {
  if (!program || !name) {
    Raise(nullptr, program ? CG_INVALID_PARAMETER_ERROR : CG_INVALID_PROGRAM_HANDLE_ERROR);
    return nullptr;
  }
  // A single lookup both finds and reserves the name, so asking twice gives the same handle.
  // Unknown names are not reported here; they simply find no uniform when sent.
  auto [found, made] = program->byName.try_emplace(name, nullptr);
  if (made) {
    auto parameter = std::make_unique<TCgParameterRecord>();
    parameter->program = program;
    parameter->name = name;
    found->second = program->parameters.emplace_back(std::move(parameter)).get();
  }
  return found->second;
}

void cgUpdateProgramParameters(CGprogram program) {
  if (!program) return Raise(nullptr, CG_INVALID_PROGRAM_HANDLE_ERROR);
  // A stage bound alone is put to use here. If this changes the link, SendAll has already emptied
  // the pending list and the test below returns; if the pair was in use, its pending values go out
  // after that test.
  Settle(true);
  if (!gCurrent || !gCurrent->holds(program) || program->pending.empty()) return;
  if (const TGlsl* gl = Gl()) SendPending(*gl, *gCurrent, program);
}

std::int32_t cgGetParameterValuefr(CGparameter parameter, std::int32_t count, float* values) {
  if (!Check(parameter)) return 0;
  // Copies no more than the caller's room but returns the full number kept: with four values and a
  // count of 3, three are copied and 4 is returned. A negative count copies nothing.
  const std::int32_t n = std::min(count, parameter->count);
  std::copy_n(parameter->values.begin(), std::max(n, 0), values);
  return parameter->count;
}

CGprofile cgGLGetLatestProfile(CGGLenum type) {
  if (type == CG_GL_VERTEX) return CG_PROFILE_GLSLV;
  if (type == CG_GL_FRAGMENT) return CG_PROFILE_GLSLF;
  Raise(nullptr, CG_INVALID_ENUMERANT_ERROR);
  return CG_PROFILE_UNKNOWN;
}

void cgGLSetOptimalOptions(CGprofile profile) {
  if (StageOf(profile) < 0) Raise(nullptr, CG_INVALID_PROFILE_ERROR);
}

// Checks the handle only; linking waits until Settle needs the pair.
void cgGLLoadProgram(CGprogram program) {
  if (!program) Raise(nullptr, CG_INVALID_PROGRAM_HANDLE_ERROR);
}

void cgGLEnableProfile(CGprofile profile) {
  const int stage = StageOf(profile);
  if (stage < 0) return Raise(nullptr, CG_INVALID_PROFILE_ERROR);
  // Sets only the switch. A program already bound to the stage is taken up at the next bind or
  // update.
  gEnabled[static_cast<std::size_t>(stage)] = true;
}

void cgGLDisableProfile(CGprofile profile) {
  const int stage = StageOf(profile);
  if (stage < 0) return Raise(nullptr, CG_INVALID_PROFILE_ERROR);
  gEnabled[static_cast<std::size_t>(stage)] = false;
  // The program stays bound, so enabling the stage again brings it back. The other stage, if on,
  // runs alone only after an update.
  if (gCurrent && gCurrent->holds(gBound[static_cast<std::size_t>(stage)])) UseNone(Gl());
}

void cgGLBindProgram(CGprogram program) {
  if (!program) return Raise(nullptr, CG_INVALID_PROGRAM_HANDLE_ERROR);
  // The index needs no test, since cgCreateProgram refuses profiles without a stage.
  gBound[static_cast<std::size_t>(StageOf(program->profile))] = program;
  Settle(false);
}

void cgGLUnbindProgram(CGprofile profile) {
  const int stage = StageOf(profile);
  if (stage < 0) return Raise(nullptr, CG_INVALID_PROFILE_ERROR);
  TCgProgram*& bound = gBound[static_cast<std::size_t>(stage)];
  // Checked before the slot is cleared, since holds needs the old program to recognise the link.
  if (gCurrent && gCurrent->holds(bound)) UseNone(Gl());
  bound = nullptr;
}

// Keeps the enabled switch as it is, so a texture set before enabling is stored while texture 0
// stays bound for that sampler.
void cgGLSetTextureParameter(CGparameter parameter, std::uint32_t texture) {
  if (!Check(parameter)) return;
  SetTextureState(parameter, texture, parameter->textureEnabled);
}

void cgGLEnableTextureParameter(CGparameter parameter) {
  if (!Check(parameter)) return;
  SetTextureState(parameter, parameter->texture, true);
}

void cgGLDisableTextureParameter(CGparameter parameter) {
  if (!Check(parameter)) return;
  SetTextureState(parameter, parameter->texture, false);
}

void cgGLSetParameter1fv(CGparameter parameter, const float* v) {
  SetValues<1>(parameter, v);
}
void cgGLSetParameter2fv(CGparameter parameter, const float* v) {
  SetValues<2>(parameter, v);
}
void cgGLSetParameter3fv(CGparameter parameter, const float* v) {
  SetValues<3>(parameter, v);
}
void cgGLSetParameter4fv(CGparameter parameter, const float* v) {
  SetValues<4>(parameter, v);
}
void cgGLSetParameter1dv(CGparameter parameter, const double* v) {
  SetValues<1>(parameter, v);
}
void cgGLSetParameter2dv(CGparameter parameter, const double* v) {
  SetValues<2>(parameter, v);
}
void cgGLSetParameter3dv(CGparameter parameter, const double* v) {
  SetValues<3>(parameter, v);
}
void cgGLSetParameter4dv(CGparameter parameter, const double* v) {
  SetValues<4>(parameter, v);
}
// Stores all sixteen values; a mat3 uniform of that name receives the upper left three by three of
// them.
void cgGLSetMatrixParameterfr(CGparameter parameter, const float* m) {
  SetValues<16>(parameter, m);
}
void cgGLSetMatrixParameterdr(CGparameter parameter, const double* m) {
  SetValues<16>(parameter, m);
}

const TCgCounters& cgGetCounters() {
  return gCounters;
}

}  // namespace quorix::cg
