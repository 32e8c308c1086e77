/*
 * Runs the Cg runtime calls on top of real GLSL programs in an offscreen OpenGL context and judges
 * them by drawn pixels, by GL state read back and by the runtime's own counters. The fixture makes
 * GL current, binds a 4 by 4 frame buffer and creates a Cg context for each test. A test creates
 * programs by entry name, sets their parameters, binds a vertex and a fragment program as a pair
 * and then draws. Errors arrive through a handler that stores them in the fixture, so a test can
 * examine them after the failing call has returned.
 */
#include "platform/cg/cg.h"

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/gl_full_quad.h"

namespace quorix::cg {
namespace {

// One text for every program: each entry guards what it declares, so "noise" may be a sampler in
// one program and a struct in another.
constexpr const char* kText = R"(
#ifdef STAGE_VERTEX
attribute vec3 tangent;
attribute vec3 binormal;
varying vec3 along;
void plain_vertex() { gl_Position = gl_Vertex; along = tangent + binormal; }
void other_vertex() { gl_Position = gl_Vertex * 1.0; along = vec3(0.0); }
#endif
#ifdef ENTRY_colour_fragment
struct Noise { vec4 colour; };
uniform Noise noise;
varying vec3 along;
void colour_fragment() { gl_FragColor = noise.colour + vec4(min(along, vec3(0.0)), 0.0); }
#endif
#ifdef ENTRY_matrix_fragment
uniform mat4 m;
uniform float level;
void matrix_fragment() { gl_FragColor = m * vec4(level); }
#endif
#ifdef ENTRY_texture_fragment
uniform sampler2D noise;
uniform samplerCube sky;
void texture_fragment() { gl_FragColor = texture2D(noise, vec2(0.5)) + textureCube(sky, vec3(1.0)); }
#endif
)";

// Codes pile up over a whole test, while the listing holds only the text of the latest error.
// Setting raise makes the handler throw once it has stored the error.
struct TErrors {
  std::vector<CGerror> codes;
  std::string listing;
  bool raise = false;
};

// The data pointer is the one registered with cgSetErrorHandler, the fixture's _errors. Storing
// comes before the throw, so the code and listing survive when the exception leaves the failing
// call.
void Collect(CGcontext context, CGerror error, void* data) {
  auto& errors = *static_cast<TErrors*>(data);
  errors.codes.push_back(error);
  errors.listing = cgGetLastListing(context);
  if (errors.raise) throw std::runtime_error(cgGetErrorString(error));
}

class CgOnGlsl : public ::testing::Test {
 protected:
  // The GL context has to be current before the frame buffer object is made and the viewport set.
  // The handler goes in before cgCreateContext, so an error while creating the context is recorded
  // as well.
  void SetUp() override {
    _surface.create();
    ASSERT_TRUE(_gl.create());
    ASSERT_TRUE(_gl.makeCurrent(&_surface));
    _frame = std::make_unique<QOpenGLFramebufferObject>(4, 4);
    _frame->bind();
    glViewport(0, 0, 4, 4);
    cgSetErrorHandler(Collect, &_errors);
    _context = cgCreateContext();
    // With deferred setting a value stays in its parameter until a bind or
    // cgUpdateProgramParameters sends it. ValuesWaitForUpdateAndHoldAcrossPairs depends on this
    // mode.
    cgSetParameterSettingMode(_context, CG_DEFERRED_PARAMETER_SETTING);
  }
  // Everything that owns GL objects goes while the GL context is still current, so doneCurrent
  // comes last. The handler is cleared because it holds a pointer to _errors, which dies with the
  // fixture.
  void TearDown() override {
    cgGLUnbindProgram(CG_PROFILE_GLSLV);
    cgGLUnbindProgram(CG_PROFILE_GLSLF);
    cgGLDisableProfile(CG_PROFILE_GLSLV);
    cgGLDisableProfile(CG_PROFILE_GLSLF);
    cgDestroyContext(_context);
    cgSetErrorHandler(nullptr, nullptr);
    _frame.reset();
    _gl.doneCurrent();
  }

  // Returns null when the entry cannot be compiled, and the reason is then in _errors. Pass
  // another text to try a source that would not fit into the shared one.
  CGprogram program(CGprofile profile, const char* entry, const char* text = kText) {
    return cgCreateProgram(_context, CG_SOURCE, text, profile, entry, nullptr);
  }
  // The two programs only become one GL program once both sides are bound, so a link error shows
  // up here and not in program().
  static void bind(CGprogram vertex, CGprogram fragment) {
    cgGLEnableProfile(CG_PROFILE_GLSLV);
    cgGLBindProgram(vertex);
    cgGLEnableProfile(CG_PROFILE_GLSLF);
    cgGLBindProgram(fragment);
  }
  // Gives the GL name of the linked pair in use, or 0 when none is.
  static GLint currentProgram() {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
  }

  QOffscreenSurface _surface;
  QOpenGLContext _gl;
  std::unique_ptr<QOpenGLFramebufferObject> _frame;
  TErrors _errors;
  CGcontext _context = nullptr;
};

TEST_F(CgOnGlsl, OneTextGivesEveryEntryAndTheBoundPairDraws) {
  // The counters are read without naming a context, so each test compares against a starting value
  // and does not expect them to begin at zero.
  const auto before = cgGetCounters();
  CGprogram vertex = program(CG_PROFILE_GLSLV, "plain_vertex");
  CGprogram colour = program(CG_PROFILE_GLSLF, "colour_fragment");
  CGprogram texture = program(CG_PROFILE_GLSLF, "texture_fragment");
  ASSERT_TRUE(vertex && colour && texture);
  EXPECT_TRUE(_errors.codes.empty()) << _errors.listing;
  EXPECT_EQ(cgGetCounters().compiles - before.compiles, 3u);

  const std::array<float, 4> red{1, 0, 0, 1};
  // A field of a uniform struct is reached by its dotted name. The value is set before the pair
  // exists and must still arrive when it is bound.
  cgGLSetParameter4fv(cgGetNamedParameter(colour, "noise.colour"), red.data());
  bind(vertex, colour);
  EXPECT_NE(currentProgram(), 0);
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{255, 0, 0, 255}));

  // The vertex attributes of tangent space sit where the vertex buffers put them.
  auto* gl = _gl.extraFunctions();
  // Both attributes feed the varying "along", which colour_fragment reads. Without that use the
  // linker could drop them and their location would be -1.
  EXPECT_EQ(gl->glGetAttribLocation(static_cast<GLuint>(currentProgram()), "tangent"), 14);
  EXPECT_EQ(gl->glGetAttribLocation(static_cast<GLuint>(currentProgram()), "binormal"), 15);

  // Taking away one half of the pair is enough to leave no GL program in use, although the
  // fragment program is still bound.
  cgGLUnbindProgram(CG_PROFILE_GLSLV);
  EXPECT_EQ(currentProgram(), 0);
}

TEST_F(CgOnGlsl, AFailedCompilationReachesTheHandlerWithTheLogAndLeavesNothing) {
  EXPECT_EQ(program(CG_PROFILE_GLSLF, "broken", "void broken() { gl_FragColor = vec4(undeclared); }"),
            nullptr);
  ASSERT_EQ(_errors.codes, std::vector<CGerror>{CG_COMPILER_ERROR});
  EXPECT_NE(_errors.listing.find("undeclared"), std::string::npos) << _errors.listing;
  // Reading the error also clears it, so the second call finds none.
  EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
  EXPECT_EQ(cgGetError(), CG_NO_ERROR);

  // An entry missing from the text fails too; a name that is no identifier is never spliced in.
  EXPECT_EQ(program(CG_PROFILE_GLSLF, "absent"), nullptr);
  // Pasted into a generated call, this name would close one function and open another, so it has
  // to be refused as a name. It and the absent entry bring the count of errors from one to three.
  EXPECT_EQ(program(CG_PROFILE_GLSLF, "x(); }\nvoid y"), nullptr);
  EXPECT_EQ(_errors.codes.size(), 3u);

  // The handler may raise out of the call.
  _errors.raise = true;
  EXPECT_THROW(program(CG_PROFILE_GLSLV, "absent"), std::runtime_error);
}

TEST_F(CgOnGlsl, ValuesWaitForUpdateAndHoldAcrossPairs) {
  CGprogram vertex = program(CG_PROFILE_GLSLV, "plain_vertex");
  CGprogram other = program(CG_PROFILE_GLSLV, "other_vertex");
  CGprogram colour = program(CG_PROFILE_GLSLF, "colour_fragment");
  CGparameter noise = cgGetNamedParameter(colour, "noise.colour");
  // Looking a name up twice gives the same handle, so a caller may keep it or ask again.
  EXPECT_EQ(cgGetNamedParameter(colour, "noise.colour"), noise);
  const std::array<double, 4> green{0, 1, 0, 1};
  const std::array<float, 4> blue{0, 0, 1, 1};
  cgGLSetParameter4dv(noise, green.data());
  std::array<float, 4> back{};
  // Values set as doubles can be read back as floats at once, before any program is bound.
  EXPECT_EQ(cgGetParameterValuefr(noise, 4, back.data()), 4);
  EXPECT_EQ(back, (std::array<float, 4>{0, 1, 0, 1}));

  // Taken before the first bind, so the total checked near the end includes the link of the first
  // pair.
  const auto linked = cgGetCounters().links;
  bind(vertex, colour);
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 255, 0, 255}));
  // Deferred: the new value reaches the program on update.
  cgGLSetParameter4fv(noise, blue.data());
  // The parameter already holds blue, but the GL program still has the green it received at bind.
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 255, 0, 255}));
  const auto sends = cgGetCounters().uniformSends;
  cgUpdateProgramParameters(colour);
  EXPECT_EQ(cgGetCounters().uniformSends - sends, 1u);
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 0, 255, 255}));
  cgUpdateProgramParameters(colour);
  // A second update with an unchanged value sends nothing, so the count stays at one.
  EXPECT_EQ(cgGetCounters().uniformSends - sends, 1u);

  // Another pair gets the fragment program's value at bind; binding the first pair again links
  // nothing and sends nothing it already has.
  cgGLUnbindProgram(CG_PROFILE_GLSLV);
  cgGLBindProgram(other);
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 0, 255, 255}));
  cgGLBindProgram(vertex);
  // The two links are plain_vertex with colour_fragment and other_vertex with colour_fragment. The
  // two sends are blue by the update and blue to the new pair. Returning to the first pair adds to
  // neither count, since it already has blue.
  EXPECT_EQ(cgGetCounters().links - linked, 2u);
  EXPECT_EQ(cgGetCounters().uniformSends - sends, 2u);
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 0, 255, 255}));

  // A name the program lacks takes values and goes nowhere.
  const float one = 1;
  // The lookup still yields a parameter that can be set, so callers need not test whether a
  // program uses a name. Neither the set nor the update reports an error.
  cgGLSetParameter1fv(cgGetNamedParameter(colour, "absent"), &one);
  cgUpdateProgramParameters(colour);
  EXPECT_TRUE(_errors.codes.empty());
}

TEST_F(CgOnGlsl, MatricesGoRowByRowAndDoublesAsFloats) {
  CGprogram vertex = program(CG_PROFILE_GLSLV, "plain_vertex");
  CGprogram matrix = program(CG_PROFILE_GLSLF, "matrix_fragment");
  // Row 0 is (0.25, 0, 0, 0.5): red = 0.25 level + 0.5 level; green reads column 0 of row 1.
  std::array<double, 16> m{};
  // The array is read row by row: index 3 is row 0, column 3, and index 4 is row 1, column 0.
  m[0] = 0.25;
  m[3] = 0.5;
  m[4] = 1;
  const double level = 1;
  cgGLSetMatrixParameterdr(cgGetNamedParameter(matrix, "m"), m.data());
  cgGLSetParameter1dv(cgGetNamedParameter(matrix, "level"), &level);
  bind(vertex, matrix);
  const auto pixel = testing::DrawFullQuad();
  // Red is 0.25 + 0.5 = 0.75, and 0.75 * 255 = 191.25, so one step of rounding either way is
  // allowed. Blue is 0 because row 2 is all zeros.
  EXPECT_NEAR(pixel[0], 191, 1);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);

  auto* gl = _gl.extraFunctions();
  const auto program = static_cast<GLuint>(currentProgram());
  std::array<float, 16> stored{};
  gl->glGetUniformfv(program, gl->glGetUniformLocation(program, "m"), stored.data());
  // GL keeps columns: the element of row 0, column 3 is the thirteenth.
  EXPECT_EQ(stored[12], 0.5f);
  // Index 1 is column 0, row 1, which was m[4] in the source. Were the matrix sent without
  // transposing, the 1 would be at index 4.
  EXPECT_EQ(stored[1], 1.0f);
}

TEST_F(CgOnGlsl, EachSamplerHasItsUnitAndTargetAndUnitZeroStaysActive) {
  CGprogram vertex = program(CG_PROFILE_GLSLV, "plain_vertex");
  CGprogram texture = program(CG_PROFILE_GLSLF, "texture_fragment");
  std::array<GLuint, 2> names{};
  glGenTextures(2, names.data());
  // glGenTextures only reserves names; the first bind decides a texture's target. Binding 0
  // afterwards leaves the unit empty, so a texture found later was put there by the sampler
  // parameter.
  glBindTexture(GL_TEXTURE_CUBE_MAP, names[1]);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  bind(vertex, texture);
  CGparameter noise = cgGetNamedParameter(texture, "noise");
  CGparameter sky = cgGetNamedParameter(texture, "sky");
  cgGLSetTextureParameter(noise, names[0]);
  cgGLEnableTextureParameter(noise);
  cgGLSetTextureParameter(sky, names[1]);
  cgGLEnableTextureParameter(sky);

  auto* gl = _gl.extraFunctions();
  const auto program = static_cast<GLuint>(currentProgram());
  // Both start at -1, so if neither uniform could be read they would be equal and the comparison
  // below would fail.
  GLint noiseUnit = -1, skyUnit = -1;
  gl->glGetUniformiv(program, gl->glGetUniformLocation(program, "noise"), &noiseUnit);
  gl->glGetUniformiv(program, gl->glGetUniformLocation(program, "sky"), &skyUnit);
  EXPECT_NE(noiseUnit, skyUnit);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
  // Reading a unit's binding means making that unit active. Unit 0 is made active again
  // afterwards, so the lambda leaves the state as the test found it.
  const auto boundOn = [&](GLint unit, GLenum binding) {
    GLint name = 0;
    gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glGetIntegerv(binding, &name);
    gl->glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(name);
  };
  EXPECT_EQ(boundOn(noiseUnit, GL_TEXTURE_BINDING_2D), names[0]);
  EXPECT_EQ(boundOn(skyUnit, GL_TEXTURE_BINDING_CUBE_MAP), names[1]);

  cgGLDisableTextureParameter(sky);
  // Disabling the parameter takes its texture off the unit, so nothing stays bound for later
  // drawing.
  EXPECT_EQ(boundOn(skyUnit, GL_TEXTURE_BINDING_CUBE_MAP), 0u);
  glDeleteTextures(2, names.data());
}

TEST_F(CgOnGlsl, APairThatDoesNotLinkRunsNothingAndSaysWhy) {
  // The vertex program declares "level" of another type than the fragment program.
  CGprogram bare = program(CG_PROFILE_GLSLV, "bare",
                           "uniform vec2 level; void bare() { gl_Position = gl_Vertex + level.xyxy; }");
  CGprogram matrix = program(CG_PROFILE_GLSLF, "matrix_fragment");
  bind(bare, matrix);
  // Each program compiles on its own, so the single recorded error comes from linking the pair
  // inside bind. The listing must name the uniform that clashes.
  ASSERT_EQ(_errors.codes, std::vector<CGerror>{CG_PROGRAM_BIND_ERROR});
  EXPECT_NE(_errors.listing.find("level"), std::string::npos) << _errors.listing;
  EXPECT_EQ(currentProgram(), 0);
}

}  // namespace
}  // namespace quorix::cg
