/*
 * Follows shader programs from their source files through the cache into combos, which pair a
 * vertex with a fragment program, and on to drawn pixels. Sources are read from the install folder
 * and kept until flush, and the cache keeps compiled programs and failures by entry name and
 * defines. A bound combo sends parameter values as they change. Running counters of compiles and
 * parameter sends show what was cached, and a full quad shows which values arrived.
 */
#include "render/gl/shading/gl_cg_shaders.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/program_files.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/shader_test_support.h"
#include "support/gl_full_quad.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// One text holds all the programs, each inside a guard for its own entry or stage, so the broken
// one does not stop the others from compiling. Uniforms start at zero, so with colour alone set
// the output is that colour. The texture is read but multiplied by zero and adds nothing.
constexpr const char* kPrograms = R"(#ifdef STAGE_VERTEX
void plain_vertex() { gl_Position = gl_Vertex; }
#endif
#ifdef ENTRY_colour_fragment
uniform vec4 colour;
uniform mat4 m;
uniform float level;
uniform sampler2D decal;
void colour_fragment() {
#ifdef RED
  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
#else
  gl_FragColor = colour + m * vec4(level) + texture2D(decal, vec2(0.5)) * 0.0;
#endif
}
#endif
#ifdef ENTRY_broken_fragment
void broken_fragment() { gl_FragColor = undeclared; }
#endif
)";

// This total and the one below grow through the whole process, so tests take a value first and
// compare differences.
std::uint64_t Compiles() {
  return cg::cgGetCounters().compiles;
}
std::uint64_t Sets() {
  return cg::cgGetCounters().parameterSets;
}

class ShaderCache : public testing::TShaderTest {
 protected:
  // The base sets up first. The programs are in the folder before a test asks the cache for a
  // shader.
  void SetUp() override {
    TShaderTest::SetUp();
    _folder.write("shaders/programs.glsl", kPrograms);
  }

  // Both programs get the same defines. The combo is new on each call, while its two shaders come
  // from the cache.
  IPtr<IShaderCombo> combo(const TDefineList& defines = {}) {
    return make<CShaderCombo>(_cache->getVertexShader("plain_vertex", defines),
                              _cache->getFragmentShader("colour_fragment", defines));
  }
};

TEST_F(ShaderCache, EachKeyCompilesOnceAndDefinesNeverRunTogether) {
  const auto before = Compiles();
  // Joined without a separator, {"a", "bc"} and {"ab", "c"} would both read "abc" and share a
  // program by mistake. The third list shows that order counts too.
  const auto abc = _cache->getFragmentShader("colour_fragment", {"a", "bc"});
  const auto abc2 = _cache->getFragmentShader("colour_fragment", {"ab", "c"});
  const auto bca = _cache->getFragmentShader("colour_fragment", {"bc", "a"});
  EXPECT_EQ(Compiles() - before, 3u);
  EXPECT_NE(abc.get(), abc2.get());
  EXPECT_NE(abc.get(), bca.get());
  // The same entry with the same defines returns the kept object, and the count of compiles stays
  // at 3.
  EXPECT_EQ(_cache->getFragmentShader("colour_fragment", {"a", "bc"}).get(), abc.get());
  EXPECT_EQ(Compiles() - before, 3u);

  // A define reaches the program as a "#define" line.
  const auto red = combo({"RED"});
  TBindScope bound(*red);
  // The branch for RED uses no uniform, so red can come just from the define having arrived.
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(ShaderCache, AFailureIsRaisedWithTheLogAndKeptUntilFlush) {
  std::vector<bool> hourGlass;
  // The callback is told true before a compile and false after it, even when the compile fails.
  SetShaderHourGlass([&](bool busy) { hourGlass.push_back(busy); });
  const auto before = Compiles();
  std::string first;
  try {
    _cache->getFragmentShader("broken_fragment", {});
    // Reached just when nothing was thrown, which would otherwise let the test pass.
    ADD_FAILURE() << "compiled";
  } catch (const ECgError& error) {
    first = error.getMessage();
  }
  EXPECT_NE(first.find("undeclared"), std::string::npos) << first;
  EXPECT_EQ(hourGlass, (std::vector<bool>{true, false}));
  try {
    _cache->getFragmentShader("broken_fragment", {});
    ADD_FAILURE() << "compiled";
  } catch (const ECgError& error) {
    EXPECT_EQ(error.getMessage(), first);
  }
  // The second request raised the kept message without compiling again, and so it did not call the
  // hourglass either.
  EXPECT_EQ(Compiles() - before, 1u);
  EXPECT_EQ(hourGlass.size(), 2u);

  // flush reads the sources again and forgets the failure; a combo held meanwhile still draws.
  const auto held = combo();
  // A file named before the programs defines what the broken one lacks.
  _folder.write("shaders/a.glsl", "#define undeclared vec4(0.0, 0.0, 1.0, 1.0)\n");
  // The new file is on disk, but the sources and the failure are still the kept ones.
  EXPECT_THROW(_cache->getFragmentShader("broken_fragment", {}), ECgError);
  _cache->flush();
  const IPtr<IShaderCombo> fixed = make<CShaderCombo>(_cache->getVertexShader("plain_vertex", {}),
                                                      _cache->getFragmentShader("broken_fragment", {}));
  {
    TBindScope bound(*fixed);
    EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 0, 255, 255}));
  }
  {
    TBindScope bound(*held);
    // The combo made before the flush still owns its programs. The values of m and level are zero,
    // so the output is colour alone.
    held->getFragmentShader()->setParameter("colour", TCgParameter(TCgVector4f{0, 1, 0, 1}));
    held->update();
    EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 255, 0, 255}));
  }
  // The callback refers to a local vector, so it must be removed before the test returns.
  SetShaderHourGlass({});
}

TEST_F(ShaderCache, DefinesThatCouldChangeTheTextAreRefused) {
  // In order: a line break, a hash sign, a leading digit, a second blank, nothing at all, a blank
  // without a value, and a carriage return.
  for (const char* bad : {"X\n#version 100", "a#b", "1X", "a b c", "", "A ", "B\r"})
    EXPECT_THROW(_cache->getFragmentShader("colour_fragment", {bad}), ECgError) << bad;
  // A name, or a name with one blank and a value that has no blanks itself, is accepted.
  EXPECT_NO_THROW(_cache->getFragmentShader("colour_fragment", {"A 1.5", "B_2 -x+y"}));
}

TEST_F(ShaderCache, AFailedBindLeavesEverythingUnbound) {
  // Both declare "level", with different types: the pair does not link.
  _folder.write("shaders/zz.glsl",
                "#ifdef ENTRY_level_vertex\nuniform vec2 level;\n"
                "void level_vertex() { gl_Position = gl_Vertex + level.xyxy; }\n#endif\n");
  // Needed for the cache to see the file just written.
  _cache->flush();
  const IPtr<IShaderCombo> pair = make<CShaderCombo>(_cache->getVertexShader("level_vertex", {}),
                                                     _cache->getFragmentShader("colour_fragment", {}));
  // Each program compiles by itself. The clash shows when bind links the two, by which time part
  // of the binding may be done and has to be undone.
  EXPECT_THROW(pair->bind(), ECgError);
  EXPECT_FALSE(pair->isBound());
  EXPECT_FALSE(pair->getVertexShader()->isBound());
  EXPECT_FALSE(pair->getFragmentShader()->isBound());
  // Starts at -1, so the 0 below can come just from OpenGL.
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
}

TEST_F(ShaderCache, ValuesGoOutOnlyWhenTheyChangeAndAgainAfterABind) {
  const auto pair = combo();
  const auto fragment = pair->getFragmentShader();
  pair->bind();
  auto before = Sets();
  fragment->setParameter("colour", TCgParameter(TCgVector4f{0, 0, 1, 1}));
  fragment->setParameter("colour", TCgParameter(TCgVector4f{0, 0, 1, 1}));
  // The second, equal value is not sent.
  EXPECT_EQ(Sets() - before, 1u);
  // The same number as a double is another value.
  fragment->setParameter("level", TCgParameter(0.0f));
  fragment->setParameter("level", TCgParameter(0.0));
  // The float and the double zero are of different kinds, so both are sent: 1 + 2 = 3.
  EXPECT_EQ(Sets() - before, 3u);
  // A sampler set to no texture on a new name has nothing to send.
  fragment->setSampler("decal", 0);
  EXPECT_EQ(Sets() - before, 3u);
  pair->update();
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 0, 255, 255}));

  // A new bind forgets what was sent before, so the same colour counts once more below.
  pair->unbind();
  pair->bind();
  // Taken after the bind, so that sends made by the bind itself are left out.
  before = Sets();
  fragment->setParameter("colour", TCgParameter(TCgVector4f{0, 0, 1, 1}));
  EXPECT_EQ(Sets() - before, 1u);
  pair->unbind();
}

TEST_F(ShaderCache, SlotsSetAsNamesDoAndABoundShaderTakesValuesAtOnce) {
  const auto pair = combo();
  const auto fragment = pair->getFragmentShader();
  const TParameterSlot colour = fragment->getParameterSlot("colour");
  // Asking again for a name gives the same slot, and another name gives another slot.
  EXPECT_EQ(fragment->getParameterSlot("level").index, fragment->getParameterSlot("level").index);
  EXPECT_NE(fragment->getParameterSlot("level").index, colour.index);
  const std::array<TParameterValue, 2> values{{{colour, TCgParameter(TCgVector4f{0, 1, 0, 1})},
                                               {fragment->getParameterSlot("level"), TCgParameter(0.0f)}}};
  pair->bind();
  auto before = Sets();
  fragment->setParameters(values);
  EXPECT_EQ(Sets() - before, 2u);
  // A slot and its name share the kept value.
  fragment->setParameter("colour", TCgParameter(TCgVector4f{0, 1, 0, 1}));
  fragment->setParameters(values);
  // Neither the name with an equal value nor the repeated list sends anything, so the count stays
  // at 2.
  EXPECT_EQ(Sets() - before, 2u);
  // Bound, the values reach the program without an update.
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 255, 0, 255}));
  fragment->setParameter(colour, TCgParameter(TCgVector4f{1, 0, 0, 1}));
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{255, 0, 0, 255}));

  // After a bind every slot's value goes out again; one set while unbound waits for the bind.
  pair->unbind();
  fragment->setParameter(colour, TCgParameter(TCgVector4f{0, 0, 1, 1}));
  pair->bind();
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 0, 255, 255}));
  before = Sets();
  fragment->setParameters(values);
  // The colour changes from blue to green. The level counts as well, although its number is the
  // same, because it is given for the first time since the bind.
  EXPECT_EQ(Sets() - before, 2u);
  EXPECT_EQ(testing::DrawFullQuad(), (std::array<int, 4>{0, 255, 0, 255}));
  pair->unbind();
}

TEST_F(ShaderCache, ARowMajorDoubleMatrixReachesTheProgramIntact) {
  const auto pair = combo();
  TBindScope bound(*pair);
  const auto fragment = pair->getFragmentShader();
  // With level 1 each output channel is the sum of a row: 0.25 + 0.5 = 0.75 gives 191, then 1
  // gives 255 and an empty row gives 0. A transposed matrix would sum columns and give full red
  // with no green.
  TMatrix_4x4 m{};
  m[0][0] = 0.25;
  m[0][3] = 0.5;
  m[1][0] = 1;
  m[3][2] = 0.125;
  fragment->setParameter("m", TCgParameter(m));
  fragment->setParameter("level", TCgParameter(1.0));
  pair->update();
  const auto pixel = testing::DrawFullQuad();
  EXPECT_NEAR(pixel[0], 191, 1);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);

  auto* gl = QOpenGLContext::currentContext()->extraFunctions();
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  std::array<float, 16> columns{};
  // The sums cannot tell the entries of a row apart, so the matrix itself is read back. It comes
  // column by column: m[0][3] is element 3 * 4 + 0 = 12. The values are exact in single precision,
  // so they are compared exactly.
  gl->glGetUniformfv(static_cast<GLuint>(program),
                     gl->glGetUniformLocation(static_cast<GLuint>(program), "m"), columns.data());
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(columns[static_cast<std::size_t>(column * 4 + row)], static_cast<float>(m[row][column]));
}

TEST(ShaderSources, FilesJoinLineByLineWithOneMoreLineEnd) {
  // A line feed, a carriage return or both count as one line end and become CR LF. A last line
  // without an end gets one, then each file adds one more. The empty file thus gives a single CR
  // LF.
  EXPECT_EQ(JoinShaderFiles({"a\nb", "", "c\r\nd\re\n"}), "a\r\nb\r\n\r\n\r\nc\r\nd\r\ne\r\n\r\n");
  EXPECT_EQ(JoinShaderFiles({}), "");
}

TEST(ShaderSources, OnlyTheInstallFolderIsReadAndWithoutFilesTheBuiltInTextIsUsed) {
  testing::TTempFolder install, user, work;
  // Written before a.glsl, yet it must come second, as files are joined in the order of their
  // names.
  install.write("shaders/b.glsl", "second");
  install.write("shaders/a.glsl", "first\n");
  install.write("shaders/c.txt", "not a program");
  // A folder whose name ends like a program's is skipped, as is the text file above.
  install.write("shaders/d.glsl/inner.glsl", "a folder");
  // Named to sort first, so its text would show at once if this folder or the working folder were
  // read.
  user.write("shaders/0.glsl", "user");
  work.write("shaders/0.glsl", "work");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  platform::SetProgramFolder(install.path().string());
  platform::SetUserFilesFolder(user.path().string());

  const IPtr<IShaderSource> source = make<CShaderSource>();
  EXPECT_EQ(source->getText(), "first\r\n\r\nsecond\r\n\r\n");
  install.write("shaders/a.glsl", "");
  // The file on disk is now empty, but the text stays the same until flush.
  EXPECT_EQ(source->getText(), "first\r\n\r\nsecond\r\n\r\n");
  source->flush();
  // The empty file still gives its one line end.
  EXPECT_EQ(source->getText(), "\r\nsecond\r\n\r\n");

  std::filesystem::remove_all(install.file("shaders"));
  source->flush();
  std::vector<std::string_view> builtIn;
  for (const TShaderFile& file : BuiltInShaderFiles()) builtIn.push_back(file.text);
  EXPECT_EQ(source->getText(), JoinShaderFiles(builtIn));

  // The working folder and both file folders are process-wide, so they are put back before the
  // temporary folders go.
  std::filesystem::current_path(cwd);
  platform::SetProgramFolder("");
  platform::SetUserFilesFolder("");
}

TEST(ShaderCombos, TheProcessCacheSharesProgramsAndMakesANewComboEachTime) {
  const auto surface = NewPBufferSurface(8, 8);
  surface->getContext()->makeCurrent();
  testing::TTempFolder folder;
  folder.write("shaders/programs.glsl", kPrograms);
  platform::SetProgramFolder(folder.path().string());
  // The process cache may hold programs of an earlier folder or context, so it is emptied after
  // the new folder is set.
  ReleaseShaderCache();

  const auto first = MakePlainShaderCombo("plain_vertex", "colour_fragment");
  const auto second = MakeShaderCombo("plain_vertex", "colour_fragment", {});
  EXPECT_NE(first.get(), second.get());
  // A plain combo equals one with an empty list of defines, so both get the same cached programs.
  EXPECT_EQ(first->getVertexShader().get(), second->getVertexShader().get());
  EXPECT_EQ(first->getFragmentShader().get(), second->getFragmentShader().get());
  EXPECT_EQ(GetShaderCache().get(), GetShaderCache().get());

  // A failing fragment program stops the combo before its vertex program is compiled.
  const auto before = Compiles();
  EXPECT_THROW(MakeShaderCombo("other_vertex", "broken_fragment", {}), ECgError);
  // There is no other_vertex in the sources, yet one compile is counted: the fragment program was
  // tried first and its failure ended the work.
  EXPECT_EQ(Compiles() - before, 1u);

  // Done while the surface is still alive, since the programs belong to its context.
  ReleaseShaderCache();
  platform::SetProgramFolder("");
}

}  // namespace
}  // namespace quorix
