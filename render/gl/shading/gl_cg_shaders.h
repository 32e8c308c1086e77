// The shader system of the per-pixel effects: programs made from our GLSL source text for an
// entry point and a list of defines, each variant compiled once and kept until flush, bound in
// vertex and fragment pairs, with parameter and sampler values sent only when they change.
//
// The source is every "shaders/*.glsl" file of the install folder (never the working folder or a
// user's copy), joined in name order; without any, the same files as the build embedded them.
// Every error of the shading runtime raises ECgError with the runtime's text and the compiler's
// log.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "platform/cg/cg.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/shading/gl_cg_parameters.h"

namespace quorix {

class ECgError : public Exception {
 public:
  using Exception::Exception;
};

using TDefineList = std::vector<std::string>;

// A parameter of one shader, found by its name once so that setting it needs no search. It stays
// valid as long as the shader that gave it, and only for that shader.
struct TParameterSlot {
  std::uint32_t index = 0;
};

struct TParameterValue {
  TParameterSlot slot;
  TCgParameter value;
};

struct IShader : virtual IBindable {
  static constexpr TGUID iid = "{38817415-2579-4669-A282-F5E5DD9BF4B3}"_guid;
  // Sets a sampler to a GL texture; 0 disables it.
  virtual void setSampler(std::string_view name, GLuint texture) = 0;
  // A value goes to the runtime only when its bits or kind differ from the last one given since
  // the shader was bound; while the shader is bound it reaches GL at once.
  virtual void setParameter(std::string_view name, const TCgParameter& value) = 0;
  virtual void setParameter(TParameterSlot slot, const TCgParameter& value) = 0;
  // Each value as setParameter sets it, in order: a buffer's values in one call.
  virtual void setParameters(std::span<const TParameterValue> values) = 0;
  virtual TParameterSlot getParameterSlot(std::string_view name) = 0;
  // The runtime's handle of the program's parameter of that name.
  virtual cg::CGparameter getParameter(std::string_view name) = 0;
  // Sends the values set while the shader was not in use.
  virtual void update() = 0;
};

struct IVertexShader : virtual IShader {
  static constexpr TGUID iid = "{4C04170B-E543-4FD5-91B7-25C04AE7B877}"_guid;
};

struct IFragmentShader : virtual IShader {
  static constexpr TGUID iid = "{EB3911C0-9867-4774-AB7B-E9B572967216}"_guid;
};

struct IShaderCombo : virtual IBindable {
  static constexpr TGUID iid = "{869D2964-9DC1-442D-8695-2C4AEE913485}"_guid;
  virtual IPtr<IVertexShader> getVertexShader() = 0;
  virtual IPtr<IFragmentShader> getFragmentShader() = 0;
  // The vertex shader's update, then the fragment shader's.
  virtual void update() = 0;
};

struct IShaderSource : virtual IInterface {
  static constexpr TGUID iid = "{507A0821-1B7B-4AB6-B264-325B705FDF58}"_guid;
  // The whole source, read on the first call after making or flush.
  virtual const std::string& getText() = 0;
  virtual void flush() = 0;
};

struct IShaderCache : virtual IInterface {
  static constexpr TGUID iid = "{C2A4F0B7-5E3D-4A61-9B18-7D0E6F42A953}"_guid;
  // Forgets the source, every compiled program and every failure; programs held elsewhere stay
  // usable.
  virtual void flush() = 0;
  // The program of the entry with those defines, compiled on the first ask. A program that failed
  // raises the same ECgError on every ask until flush, without compiling again. A define is an
  // identifier, optionally followed by one space and a value of letters, digits and "_.+-";
  // anything else raises ECgError.
  virtual IPtr<IVertexShader> getVertexShader(std::string_view entry, const TDefineList& defines) = 0;
  virtual IPtr<IFragmentShader> getFragmentShader(std::string_view entry, const TDefineList& defines) = 0;
};

// The runtime context shared by a cache and the programs made in it, destroyed with the last.
class TCgContextHolder;

class CShader : public CBindable, public virtual IShader {
 public:
  // Compiles text for the entry; raises ECgError when it does not compile.
  CShader(std::shared_ptr<TCgContextHolder> context, cg::CGprofile profile, const std::string& text,
          std::string_view entry);
  ~CShader() override;

  // A failed bind leaves the program unbound.
  void bind() override;

  void setSampler(std::string_view name, GLuint texture) override;
  void setParameter(std::string_view name, const TCgParameter& value) override;
  void setParameter(TParameterSlot slot, const TCgParameter& value) override;
  void setParameters(std::span<const TParameterValue> values) override;
  TParameterSlot getParameterSlot(std::string_view name) override;
  cg::CGparameter getParameter(std::string_view name) override;
  void update() override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IShader>(this, iid, obj) || CBindable::getInterface(iid, obj);
  }
  void doBind() override;
  void doUnbind() override;

 private:
  struct TParameterEntry {
    cg::CGparameter handle = nullptr;
    TCgParameter value;
  };
  struct TSamplerEntry {
    cg::CGparameter handle = nullptr;
    GLuint texture = 0;
  };

  // Forgets what was sent, so that the next value of every name goes out again.
  void forgetValues();
  // Hands the value to the runtime when it differs from the one kept.
  void keep(TParameterSlot slot, const TCgParameter& value);

  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>()(name);
    }
  };
  // Entries by name in the order first asked for. A pass sets the same names in the same order for
  // every buffer, so the entry after the last one found is tried before any search.
  template <class E>
  class TNamedEntries {
   public:
    template <class Make>
    E& get(std::string_view name, Make make) {
      return _entries[indexOf(name, make)].second;
    }
    template <class Make>
    std::size_t indexOf(std::string_view name, Make make) {
      if (_next == _entries.size()) _next = 0;
      if (_next < _entries.size() && SameName(_entries[_next].first, name)) return _next++;
      std::size_t index = 0;
      if (const auto found = _index.find(name); found != _index.end()) {
        index = found->second;
      } else {
        index = _entries.size();
        _entries.emplace_back(std::string(name), make());
        _index.emplace(_entries.back().first, index);
        _count = _entries.size();
      }
      _next = index + 1;
      return index;
    }
    // Checked against a kept count: the size of a vector of these is a division.
    E& at(std::size_t index) {
      if (index >= _count) throw std::out_of_range("no shader parameter in that slot");
      return _entries[index].second;
    }
    template <class F>
    void forEach(F f) {
      for (auto& entry : _entries) f(entry.second);
    }

   private:
    // Inline: names are short, and a call to memcmp would cost more than the comparison.
    static bool SameName(const std::string& a, std::string_view b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
      return true;
    }

    std::vector<std::pair<std::string, E>> _entries;
    std::unordered_map<std::string, std::size_t, TNameHash, std::equal_to<>> _index;
    std::size_t _next = 0;
    std::size_t _count = 0;
  };

  std::shared_ptr<TCgContextHolder> _context;
  cg::CGprogram _program = nullptr;
  cg::CGprofile _profile;
  TNamedEntries<TParameterEntry> _parameters;
  TNamedEntries<TSamplerEntry> _samplers;
  bool _changed = false;
};

class CVertexShader final : public CShader, public virtual IVertexShader {
 public:
  using CShader::CShader;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IVertexShader>(this, iid, obj) || CShader::getInterface(iid, obj);
  }
};

class CFragmentShader final : public CShader, public virtual IFragmentShader {
 public:
  using CShader::CShader;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IFragmentShader>(this, iid, obj) || CShader::getInterface(iid, obj);
  }
};

class CShaderCombo final : public CBindable, public virtual IShaderCombo {
 public:
  CShaderCombo(IPtr<IVertexShader> vertexShader, IPtr<IFragmentShader> fragmentShader);

  // A failed bind leaves both shaders and the combo unbound.
  void bind() override;

  IPtr<IVertexShader> getVertexShader() override { return _vertexShader; }
  IPtr<IFragmentShader> getFragmentShader() override { return _fragmentShader; }
  void update() override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IShaderCombo>(this, iid, obj) || CBindable::getInterface(iid, obj);
  }
  void doBind() override;
  void doUnbind() override;

 private:
  IPtr<IVertexShader> _vertexShader;
  IPtr<IFragmentShader> _fragmentShader;
  bool _undoing = false;
};

class CShaderSource final : public Implements<TSafeInterfacedObject, IShaderSource> {
 public:
  const std::string& getText() override;
  void flush() override;

 private:
  std::string _text;
  bool _loaded = false;
};

class CShaderCache final : public Implements<TSafeInterfacedObject, IShaderCache> {
 public:
  explicit CShaderCache(IPtr<IShaderSource> source);

  void flush() override;
  IPtr<IVertexShader> getVertexShader(std::string_view entry, const TDefineList& defines) override;
  IPtr<IFragmentShader> getFragmentShader(std::string_view entry, const TDefineList& defines) override;

 private:
  // A compiled program, or the message of its failure.
  struct TCached {
    IPtr<IShader> shader;
    std::string failure;
  };
  IPtr<IShader> getShader(int kind, std::string_view entry, const TDefineList& defines);

  std::shared_ptr<TCgContextHolder> _context;
  std::map<std::string, TCached, std::less<>> _shaders;
  IPtr<IShaderSource> _source;
};

// A source file as the build embedded it.
struct TShaderFile {
  std::string_view name;
  std::string_view text;
};
// The files of resources/shaders in name order (generated by the build).
std::span<const TShaderFile> BuiltInShaderFiles();

// The source files joined as the source is: each file's lines ended by CR LF, then one CR LF more.
std::string JoinShaderFiles(const std::vector<std::string_view>& texts);

// Whether the text may stand after "#define ".
bool IsValidDefine(std::string_view define);

// The process's cache, made on first use.
IPtr<IShaderCache> GetShaderCache();
// Releases the process's cache (its programs go once no one holds them). Call it at shut-down
// with a GL context current.
void ReleaseShaderCache();

// A new combo of the two entries' programs from the process's cache with the same defines; the
// fragment program is had first.
IPtr<IShaderCombo> MakeShaderCombo(std::string_view vertexEntry, std::string_view fragmentEntry,
                                   const TDefineList& defines);
IPtr<IShaderCombo> MakePlainShaderCombo(std::string_view vertexEntry, std::string_view fragmentEntry);

// Shows that compilation is under way: called with true before a compilation and false after it,
// also when it fails. The editor fills it with its hourglass; empty by default.
void SetShaderHourGlass(std::function<void(bool busy)> slot);

}  // namespace quorix
