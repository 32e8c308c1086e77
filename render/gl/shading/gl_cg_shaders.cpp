/*
 * Builds shader programs through the Cg runtime and keeps what was last sent to them, so that
 * repeated values cost no runtime call. A request for a combo goes to the process's cache, which
 * turns entry and defines into a key, puts the defines before the joined source text, and compiles
 * when the key is new. The shader then follows a cycle: binding forgets the values sent before,
 * the setters compare and upload, and update flushes what is still marked as changed. Runtime
 * failures arrive through one error handler as ECgError, so the steps below check no return codes.
 */
#include "render/gl/shading/gl_cg_shaders.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/gl/gl_platform.h"
#include "platform/program_files.h"

namespace quorix {

namespace {

// Number of living context holders: the first installs the error handler and the last removes it.
// It is a plain integer, so holders must not be made or destroyed on two threads at once.
std::int32_t gLiveContexts = 0;

// Every runtime error leaves the failing call as an exception.
void RaiseCgError(cg::CGcontext context, cg::CGerror error, void*) {
  // Reading the error clears it in the runtime; the code itself has already come in as an
  // argument.
  cg::cgGetError();
  std::string message = cg::cgGetErrorString(error);
  const std::string listing = cg::cgGetLastListing(context);
  // The listing is that of the context's last compilation, so with any other error it would be
  // unrelated text.
  if ((error == cg::CG_COMPILER_ERROR || error == cg::CG_PROGRAM_BIND_ERROR) && !listing.empty())
    message += "\n" + listing;
  throw ECgError(message);
}

// A local static is made on first use, so the slot can be filled from another file's static
// initialisation without depending on its order.
std::function<void(bool)>& HourGlass() {
  static std::function<void(bool)> slot;
  return slot;
}

// Shows the hourglass while it lives.
class THourGlassScope {
 public:
  THourGlassScope() {
    if (HourGlass()) HourGlass()(true);
  }
  // Runs on an exception too. A destructor is noexcept, so a slot that throws here would end the
  // process.
  ~THourGlassScope() {
    if (HourGlass()) HourGlass()(false);
  }
  THourGlassScope(const THourGlassScope&) = delete;
  THourGlassScope& operator=(const THourGlassScope&) = delete;
};

// Compares ASCII ranges directly, so the answer does not depend on the locale and a negative char
// simply does not match.
bool IsIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentifierChar(char c) {
  return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

std::string ReadShaderFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  // Tests the file and not the text stream: inserting an empty file sets the fail bit of text
  // alone, so an empty shader file passes as an empty string.
  if (!file || file.bad()) throw ECgError("Cannot read the shader file " + path.string());
  return std::move(text).str();
}

// The "shaders/*.glsl" files of the install folder in name order.
std::vector<std::filesystem::path> InstalledShaderFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(platform::ProgramFolder()) / "shaders";
  // A missing folder sets error at once and gives an empty list. An error of is_regular_file skips
  // just that entry, because increment sets the code anew before the loop tests it.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".glsl" && it->is_regular_file(error)) files.push_back(it->path());
  }
  // Directory order is unspecified, and the order of the joined text decides which declarations
  // come first. Names compare by bytes, so "B.glsl" goes before "a.glsl".
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return files;
}

// Takes the value over and tells whether its bits differ from those kept: one pass over the words
// the kind holds (the rest of a value is never read, and copying the whole union would load what
// the caller did not store). Stricter than == only for 0 against -0 (sent again) and looser for
// NaNs of the same bits (not sent again).
bool TakeValue(TCgParameter& kept, const TCgParameter& value) {
  bool differs = kept.paramKind != value.paramKind;
  kept.paramKind = value.paramKind;
  auto* to = reinterpret_cast<unsigned char*>(&kept.paramMatrixd);
  const auto* from = reinterpret_cast<const unsigned char*>(&value.paramMatrixd);
  // The loop does not stop at the first difference, because it also has to copy the remaining
  // words.
  for (std::size_t i = 0, n = CgParameterWords(value.paramKind); i < n; ++i) {
    std::uint32_t old = 0, word = 0;
    std::memcpy(&old, to + i * sizeof(word), sizeof(word));
    std::memcpy(&word, from + i * sizeof(word), sizeof(word));
    differs |= old != word;
    std::memcpy(to + i * sizeof(word), &word, sizeof(word));
  }
  return differs;
}

IPtr<IShaderCache>& GlobalCache() {
  // Never destroyed statically: the programs need a GL context to go.
  static auto* cache = new IPtr<IShaderCache>();
  return *cache;
}

}  // namespace

class TCgContextHolder {
 public:
  TCgContextHolder() {
    // Installed before the context is made, so that a failure to make it raises as well.
    if (gLiveContexts++ == 0) cg::cgSetErrorHandler(RaiseCgError, nullptr);
    _context = cg::cgCreateContext();
    // This policy holds for the whole runtime and takes its locks away, so calls to it must not
    // overlap on different threads.
    cg::cgSetLockingPolicy(cg::CG_NO_LOCKS_POLICY);
    // A value set while its program is bound goes to GL at once, as a glUniform call would.
    cg::cgSetParameterSettingMode(_context, cg::CG_IMMEDIATE_PARAMETER_SETTING);
  }
  ~TCgContextHolder() {
    cg::cgDestroyContext(_context);
    if (--gLiveContexts == 0) cg::cgSetErrorHandler(nullptr, nullptr);
  }
  TCgContextHolder(const TCgContextHolder&) = delete;
  TCgContextHolder& operator=(const TCgContextHolder&) = delete;

  cg::CGcontext get() const { return _context; }

 private:
  cg::CGcontext _context = nullptr;
};

CShader::CShader(std::shared_ptr<TCgContextHolder> context, cg::CGprofile profile, const std::string& text,
                 std::string_view entry)
    : _context(std::move(context)), _profile(profile) {
  // The options must be set before the program is made and compiled to have an effect on it.
  cg::cgGLSetOptimalOptions(_profile);
  const std::string name(entry);
  _program =
      cg::cgCreateProgram(_context->get(), cg::CG_SOURCE, text.c_str(), _profile, name.c_str(), nullptr);
  cg::cgCompileProgram(_program);
  cg::cgGLLoadProgram(_program);
}

CShader::~CShader() {
  // Runs before the member _context gives up its share, so the program goes while its context
  // still exists.
  if (_program) cg::cgDestroyProgram(_program);
}

void CShader::bind() {
  try {
    CBindable::bind();
  } catch (...) {
    // The failure may come after the profile was enabled, so the shader, unlike the combo, lets
    // the whole doUnbind run.
    CBindable::unbind();
    throw;
  }
}

// Inline: a buffer's values all pass through here in one loop.
inline void CShader::keep(TParameterSlot slot, const TCgParameter& value) {
  // Entries are not removed or reordered, so an index stays good for the shader's life. One that
  // was not handed out raises std::out_of_range.
  TParameterEntry& entry = _parameters.at(slot.index);
  if (!TakeValue(entry.value, value)) return;
  UploadCgParameter(value, entry.handle);
  _changed = true;
}

void CShader::setSampler(std::string_view name, GLuint texture) {
  // The runtime is asked for the handle on the first use of a name. A new entry starts with
  // texture 0, so a first call with 0 returns below without a runtime call.
  TSamplerEntry& entry = _samplers.get(name, [&] { return TSamplerEntry{getParameter(name), 0}; });
  if (entry.texture == texture) return;
  entry.texture = texture;
  if (texture != 0) {
    cg::cgGLSetTextureParameter(entry.handle, texture);
    cg::cgGLEnableTextureParameter(entry.handle);
  } else {
    cg::cgGLDisableTextureParameter(entry.handle);
  }
  _changed = true;
}

void CShader::setParameter(std::string_view name, const TCgParameter& value) {
  keep(getParameterSlot(name), value);
}

void CShader::setParameter(TParameterSlot slot, const TCgParameter& value) {
  keep(slot, value);
}

void CShader::setParameters(std::span<const TParameterValue> values) {
  for (const TParameterValue& v : values) keep(v.slot, v.value);
}

TParameterSlot CShader::getParameterSlot(std::string_view name) {
  // When the lookup raises, it does so before the entry is added, and the name is looked up again
  // next time.
  const std::size_t index = _parameters.indexOf(name, [&] {
    return TParameterEntry{getParameter(name), {}};
  });
  return {static_cast<std::uint32_t>(index)};
}

cg::CGparameter CShader::getParameter(std::string_view name) {
  return cg::cgGetNamedParameter(_program, std::string(name).c_str());
}

void CShader::update() {
  if (!_changed) return;
  cg::cgUpdateProgramParameters(_program);
  // Cleared after the call, so that an update that raises is tried again by the next one.
  _changed = false;
}

void CShader::doBind() {
  cg::cgGLEnableProfile(_profile);
  cg::cgGLBindProgram(_program);
  // Leaves _changed as it is: values set before the bind still go out with the next update.
  forgetValues();
}

void CShader::doUnbind() {
  forgetValues();
  // The reverse of doBind: the program leaves while its profile is still enabled.
  cg::cgGLUnbindProgram(_profile);
  cg::cgGLDisableProfile(_profile);
}

void CShader::forgetValues() {
  // Handles stay, so slots remain valid and no name is searched in the runtime again.
  _parameters.forEach([](TParameterEntry& entry) { entry.value = TCgParameter(); });
  _samplers.forEach([](TSamplerEntry& entry) { entry.texture = 0; });
}

CShaderCombo::CShaderCombo(IPtr<IVertexShader> vertexShader, IPtr<IFragmentShader> fragmentShader)
    : _vertexShader(std::move(vertexShader)), _fragmentShader(std::move(fragmentShader)) {}

void CShaderCombo::bind() {
  try {
    CBindable::bind();
  } catch (...) {
    // doBind has put the shaders back; only the count is left to undo.
    _undoing = true;
    CBindable::unbind();
    _undoing = false;
    throw;
  }
}

void CShaderCombo::update() {
  _vertexShader->update();
  _fragmentShader->update();
}

void CShaderCombo::doBind() {
  _vertexShader->bind();
  try {
    // A fragment shader that fails to bind has already undone itself, so the vertex shader is the
    // one left to release.
    _fragmentShader->bind();
  } catch (...) {
    _vertexShader->unbind();
    throw;
  }
}

void CShaderCombo::doUnbind() {
  // After a failed bind both shaders are already released; unbinding them here would undo a bind
  // that someone else may hold.
  if (_undoing) return;
  _vertexShader->unbind();
  _fragmentShader->unbind();
}

const std::string& CShaderSource::getText() {
  if (_loaded) return _text;
  std::vector<std::string> texts;
  for (const auto& path : InstalledShaderFiles()) texts.push_back(ReadShaderFile(path));
  std::string text = JoinShaderFiles({texts.begin(), texts.end()});
  // Empty means that no file was found: even an empty file adds a CR LF, so one such file in the
  // folder keeps the built-in source out.
  if (text.empty()) {
    std::vector<std::string_view> builtIn;
    for (const TShaderFile& file : BuiltInShaderFiles()) builtIn.push_back(file.text);
    text = JoinShaderFiles(builtIn);
  }
  _text = std::move(text);
  // Set after every file was read, so a read that raises is repeated on the next call. The flag,
  // not the text, tells that loading is done.
  _loaded = true;
  return _text;
}

void CShaderSource::flush() {
  _text.clear();
  _loaded = false;
}

CShaderCache::CShaderCache(IPtr<IShaderSource> source)
    : _context(std::make_shared<TCgContextHolder>()), _source(std::move(source)) {}

void CShaderCache::flush() {
  _source->flush();
  // The key does not contain the source text, so programs of the old source would still be found
  // if they stayed.
  _shaders.clear();
}

IPtr<IVertexShader> CShaderCache::getVertexShader(std::string_view entry, const TDefineList& defines) {
  return getShader(0, entry, defines).query<IVertexShader>();
}

IPtr<IFragmentShader> CShaderCache::getFragmentShader(std::string_view entry, const TDefineList& defines) {
  return getShader(1, entry, defines).query<IFragmentShader>();
}

// Looks the variant up by key and compiles it when missing. Kind 1, entry "common_fragment" and
// defines "def_god", "def_sun" give the key "f|common_fragment|def_god|def_sun" and a text that
// starts with two #define lines. The order of defines counts: swapped, they make another key and a
// second compilation.
IPtr<IShader> CShaderCache::getShader(int kind, std::string_view entry, const TDefineList& defines) {
  // No define holds the separator, so different lists never share a key.
  std::string key = kind == 0 ? "v|" : "f|";
  key += entry;
  for (const std::string& define : defines) {
    if (!IsValidDefine(define)) throw ECgError("The shader define \"" + define + "\" is not allowed");
    key += '|';
    key += define;
  }
  if (const auto cached = _shaders.find(key); cached != _shaders.end()) {
    // An entry without a shader stands for a failed compilation.
    if (!cached->second.shader) throw ECgError(cached->second.failure);
    return cached->second.shader;
  }

  THourGlassScope hourGlass;
  std::string text;
  for (const std::string& define : defines) text += "#define " + define + "\r\n";
  // Outside the try block: an unreadable source file raises without being kept as a failure, so
  // the next ask reads again.
  text += _source->getText();
  const cg::CGprofile profile = cg::cgGLGetLatestProfile(kind == 0 ? cg::CG_GL_VERTEX : cg::CG_GL_FRAGMENT);
  IPtr<IShader> shader;
  try {
    if (kind == 0) {
      shader = make<CVertexShader>(_context, profile, text, entry);
    } else {
      shader = make<CFragmentShader>(_context, profile, text, entry);
    }
  } catch (const ECgError& error) {
    // Kept until flush, so that a broken program is not compiled on every pass.
    _shaders.emplace(std::move(key), TCached{nullptr, error.getMessage()});
    throw;
  }
  _shaders.emplace(std::move(key), TCached{shader, {}});
  return shader;
}

// Gives all line ends one form. "a\nb" becomes "a\r\nb\r\n\r\n", an empty text becomes "\r\n", and
// an empty list gives an empty string.
std::string JoinShaderFiles(const std::vector<std::string_view>& texts) {
  std::string joined;
  for (std::string_view text : texts) {
    // Lines end at CR LF, LF or CR; a last line without an end is a line too.
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) {
        joined.append(text.substr(start));
        joined += "\r\n";
        break;
      }
      joined.append(text.substr(start, end - start));
      joined += "\r\n";
      // Steps over CR LF as one line end. At the last character substr returns just that one, so
      // the test cannot run past the text.
      start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    joined += "\r\n";
  }
  return joined;
}

// "LIMIT 0.5" passes. "LIMIT " fails for its empty value and "LIMIT  4" because the value would
// begin with a space. Line breaks and '|' are refused too, which getShader relies on for its text
// and its key.
bool IsValidDefine(std::string_view define) {
  const std::size_t space = define.find(' ');
  const std::string_view name = define.substr(0, space);
  if (name.empty() || !IsIdentifierStart(name[0]) || !std::all_of(name.begin(), name.end(), IsIdentifierChar))
    return false;
  if (space == std::string_view::npos) return true;
  const std::string_view value = define.substr(space + 1);
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return IsIdentifierChar(c) || c == '.' || c == '+' || c == '-';
  });
}

IPtr<IShaderCache> GetShaderCache() {
  IPtr<IShaderCache>& cache = GlobalCache();
  if (!cache) {
    // The static registers the finalizer once per process, even when the cache is made again after
    // a release.
    static const bool finalized = (AddOpenGLFinalizer(ReleaseShaderCache), true);
    (void)finalized;
    cache = make<CShaderCache>(make<CShaderSource>());
  }
  return cache;
}

void ReleaseShaderCache() {
  GlobalCache() = nullptr;
}

IPtr<IShaderCombo> MakeShaderCombo(std::string_view vertexEntry, std::string_view fragmentEntry,
                                   const TDefineList& defines) {
  const IPtr<IShaderCache> cache = GetShaderCache();
  // Separate statements fix the order, which function arguments would not: if both programs fail,
  // the fragment's error is the one raised. The combo is new but its programs are shared, so
  // another combo of the same variant sees the same parameter state.
  IPtr<IFragmentShader> fragment = cache->getFragmentShader(fragmentEntry, defines);
  IPtr<IVertexShader> vertex = cache->getVertexShader(vertexEntry, defines);
  return make<CShaderCombo>(std::move(vertex), std::move(fragment));
}

IPtr<IShaderCombo> MakePlainShaderCombo(std::string_view vertexEntry, std::string_view fragmentEntry) {
  return MakeShaderCombo(vertexEntry, fragmentEntry, {});
}

void SetShaderHourGlass(std::function<void(bool busy)> slot) {
  HourGlass() = std::move(slot);
}

}  // namespace quorix
