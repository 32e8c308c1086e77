// The stream factories: data files are never opened directly but through the factories registered
// for their kind, each of which recognises its own file layer (plain, zlib, enciphered) by the
// signature at the start of the file. For reading every factory of the kind is tried, newest
// registration first; for writing the first factory that gives a stream decides the layer.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/exceptions.h"

namespace quorix {

enum class TStreamKind {
  skGeometry,   // projects, element and selection files
  skShapes,     // 2-D shape files
  skPrices,     // price categories
  skUndo,       // undo snapshot files
  skClipboard,  // clipboard data files
  skTextures,   // texture images
};
using TStreamKinds = std::initializer_list<TStreamKind>;

// No factory of the kind gave a stream; the message names the file.
class EInvalidStreamFactory : public Exception {
 public:
  using Exception::Exception;
};

class CStreamFactory;
// Factories are used through their class: each factory class has one constant, stateless
// instance standing for it (StreamFactoryClass<T>()).
using CStreamFactoryClass = const CStreamFactory*;

class CStreamFactory {
 public:
  CStreamFactory(const CStreamFactory&) = delete;
  CStreamFactory& operator=(const CStreamFactory&) = delete;
  virtual ~CStreamFactory() = default;

  // A new stream owned by the caller, or nullptr when the file is not this factory's own (for
  // reading: its signature differs, or it is too short for one). A real failure raises.
  virtual std::unique_ptr<TStream> newStream(const std::string& fileName, bool forWriting,
                                             bool backup) const = 0;

  // For each kind, moves the factory to the front of the kind's list (adding it when it is not
  // there), so the factory registered last is tried first. ("register" is a C++ keyword.)
  static void register_(CStreamFactoryClass factory, TStreamKinds kinds);
  // Removes the factory from every kind's list.
  static void unregister(CStreamFactoryClass factory);

  // A stream for reading. A missing file raises EFOpenError (Cannot open file "%s". %s, with the
  // full path) before any factory is asked; a kind without factories gets the plain file. The
  // factories are asked in turn while each finds the file is not its own; a real failure of one
  // (no permission, no memory) is raised at once, and EInvalidStreamFactory only when every one
  // passed the file on.
  static std::unique_ptr<TStream> open_stream(const std::string& fileName, TStreamKind kind);
  // A stream for writing. Nothing on disk changes until the stream is finished (FinishStream):
  // then the file takes the place of the previous version, which with backup is kept under its
  // backup name. A kind without factories gets a plain file and never a backup. A file that
  // cannot be created raises EFCreateError (Cannot create file "%s". %s, with the full path).
  static std::unique_ptr<TStream> create_stream(const std::string& fileName, TStreamKind kind, bool backup);

  // The kind's factories, front (tried first) to back; nullopt for a kind that never had one.
  static std::optional<std::vector<CStreamFactoryClass>> getFactories(TStreamKind kind);

 protected:
  CStreamFactory() = default;
};

template <class TFactory>
CStreamFactoryClass StreamFactoryClass() {
  static const TFactory instance;
  return &instance;
}

// The registrations of the start-up for projects, shapes and prices, in this order: plain (Attic),
// zlib (Presentation), NewDES A, NewDES B, Blowfish A; the lists are therefore front to back Blowfish A,
// NewDES B, NewDES A, zlib, plain, and files are written in the Blowfish A layer.
void RegisterStreamFactories();
// Their counterpart at shutdown: unregisters Blowfish A, NewDES B, NewDES A and the plain factory;
// the zlib factory stays until the lists are released with the program.
void UnregisterStreamFactories();

}  // namespace quorix
