// The shading runtime the renderer programs against: contexts, programs compiled from source text
// for an entry point and a profile, named parameters with deferred setting, and an error handler
// from which an exception may leave. Programs are GLSL 1.20 shader objects of the current OpenGL
// context (compatibility built-ins available).
//
// A program's text is wrapped as
//   #version 120
//   #define STAGE_VERTEX            (or STAGE_FRAGMENT)
//   #define ENTRY_<entry>
//   #line 1
//   <text>
//   void main() { <entry>(); }
// so one text may hold every program: each guards its declarations with the stage and entry
// macros. The vertex attributes "tangent" and "binormal" are bound to the generic attributes 14
// and 15.
//
// GLSL links stages together, so the vertex and fragment programs bound at one time are linked
// into one program object when the second of them is bound (or at the next update when one is
// bound alone), and that link is kept for the pair. Values are kept per program, as set, and go to
// the linked program when the pair is bound and on update, each only when it changed since that
// linked program last received it; with immediate setting, a value set while its program is in
// use goes to GL at once, into the context that was current when the pair was bound. A name the program lacks
// is no error: GLSL drops unused uniforms, so its value simply goes nowhere. Dotted names are struct members;
// doubles go as floats; matrices are given row-major. Each sampler of a linked program has its own texture
// unit (in the order the driver lists them) and the texture target follows the sampler's type; unit 0 is the
// active unit again after every texture change.
#pragma once

#include <cstdint>

namespace quorix::cg {

struct TCgContext;
struct TCgProgram;
struct TCgParameterRecord;

using CGcontext = TCgContext*;
using CGprogram = TCgProgram*;
using CGparameter = TCgParameterRecord*;
using CGbool = int;

// The stage a program is compiled for; this layer has one per stage.
enum CGprofile : std::int32_t {
  CG_PROFILE_UNKNOWN,
  CG_PROFILE_GLSLV,
  CG_PROFILE_GLSLF,
};

enum CGGLenum : std::int32_t {
  CG_GL_VERTEX = 8,
  CG_GL_FRAGMENT = 9,
};

enum CGenum : std::int32_t {
  CG_SOURCE = 4112,
  CG_IMMEDIATE_PARAMETER_SETTING,
  CG_DEFERRED_PARAMETER_SETTING = 4133,
  CG_NO_LOCKS_POLICY = 4134,
  CG_THREAD_SAFE_POLICY,
};

enum CGerror : std::int32_t {
  CG_NO_ERROR = 0,
  CG_COMPILER_ERROR,
  CG_INVALID_PARAMETER_ERROR,
  CG_INVALID_PROFILE_ERROR,
  CG_PROGRAM_LOAD_ERROR,
  CG_PROGRAM_BIND_ERROR,
  CG_INVALID_ENUMERANT_ERROR,
  CG_INVALID_CONTEXT_HANDLE_ERROR,
  CG_INVALID_PROGRAM_HANDLE_ERROR,
  CG_INVALID_PARAM_HANDLE_ERROR,
  CG_NO_GL_CONTEXT_ERROR,
};

// Called on every error with the context it concerns (nullptr when none) and the code, which
// cgGetError also reports until read. It may raise: the failing call then ends with its own state
// already consistent (a failed program is destroyed first).
using CGerrorHandlerFunc = void (*)(CGcontext context, CGerror error, void* data);

void cgSetErrorHandler(CGerrorHandlerFunc handler, void* data);
// The last error, cleared by reading.
CGerror cgGetError();
const char* cgGetErrorString(CGerror error);
// The compiler's or linker's log of the last compilation or link in the context ("" after one
// that gave none).
const char* cgGetLastListing(CGcontext context);

CGcontext cgCreateContext();
// Destroys its programs and links; their GL objects go when a GL context is current.
void cgDestroyContext(CGcontext context);
// Only CG_NO_LOCKS_POLICY: the runtime is for one thread.
void cgSetLockingPolicy(CGenum policy);
void cgSetParameterSettingMode(CGcontext context, CGenum mode);

// Compiles text for the entry in the profile; nullptr (after the error) when it does not compile.
// Needs a current GL context. Arguments beyond the text are not taken: pass nullptr.
CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* text, CGprofile profile,
                          const char* entry, const char** args);
// Programs compile when created; this only checks the handle.
void cgCompileProgram(CGprogram program);
void cgDestroyProgram(CGprogram program);
// The program's parameter of that name, made on first ask.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
// Sends the values of the program's parameters that changed, when its pair is bound.
void cgUpdateProgramParameters(CGprogram program);
// The values kept for the parameter, up to count of them; gives how many there are.
std::int32_t cgGetParameterValuefr(CGparameter parameter, std::int32_t count, float* values);

CGprofile cgGLGetLatestProfile(CGGLenum type);
void cgGLSetOptimalOptions(CGprofile profile);
void cgGLLoadProgram(CGprogram program);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);
void cgGLBindProgram(CGprogram program);
void cgGLUnbindProgram(CGprofile profile);

void cgGLSetTextureParameter(CGparameter parameter, std::uint32_t texture);
void cgGLEnableTextureParameter(CGparameter parameter);
void cgGLDisableTextureParameter(CGparameter parameter);

void cgGLSetParameter1fv(CGparameter parameter, const float* v);
void cgGLSetParameter2fv(CGparameter parameter, const float* v);
void cgGLSetParameter3fv(CGparameter parameter, const float* v);
void cgGLSetParameter4fv(CGparameter parameter, const float* v);
void cgGLSetParameter1dv(CGparameter parameter, const double* v);
void cgGLSetParameter2dv(CGparameter parameter, const double* v);
void cgGLSetParameter3dv(CGparameter parameter, const double* v);
void cgGLSetParameter4dv(CGparameter parameter, const double* v);
// Sixteen values, row by row.
void cgGLSetMatrixParameterfr(CGparameter parameter, const float* m);
void cgGLSetMatrixParameterdr(CGparameter parameter, const double* m);

// What the runtime did since the process started, for tests and measurements.
struct TCgCounters {
  std::uint64_t compiles = 0;       // shader objects compiled
  std::uint64_t links = 0;          // program objects linked
  std::uint64_t parameterSets = 0;  // values and textures handed to the runtime
  std::uint64_t uniformSends = 0;   // glUniform calls for values
};
const TCgCounters& cgGetCounters();

}  // namespace quorix::cg
