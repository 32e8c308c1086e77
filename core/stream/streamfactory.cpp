/*
 * Keeps a list of factories for each stream kind and opens or creates a file by asking them front
 * to back until one returns a stream. Registration puts a factory at the front, so the one
 * registered last is asked first. A kind whose list was never made bypasses the factories and gets
 * a plain file stream. A list emptied by unregistering still exists, so its kind raises
 * EInvalidStreamFactory instead of going back to plain files.
 */
#include "core/stream/streamfactory.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "core/base/list.h"
#include "core/stream/streamfactory_attic.h"
#include "core/stream/streamfactory_blowfish_a.h"
#include "core/stream/streamfactory_des_a.h"
#include "core/stream/streamfactory_des_b.h"
#include "core/stream/streamfactory_presentation.h"
#include "core/stream/streams.h"

namespace quorix {

namespace {

// Counted from the last enumerator: a kind added after skTextures must be named here instead, or
// ListOf would index past the array.
constexpr std::size_t KindCount = static_cast<std::size_t>(TStreamKind::skTextures) + 1;

using TFactoryList = CPointerList<CStreamFactoryClass>;
// One list per kind, made by the first registration for that kind; released with the program.
using TFactoryLists = std::array<IPtr<TFactoryList>, KindCount>;

// Built on the first call, so a registration made during static initialization finds the array
// ready.
TFactoryLists& FactoryLists() {
  static TFactoryLists lists;
  return lists;
}

IPtr<TFactoryList>& ListOf(TStreamKind kind) {
  return FactoryLists()[static_cast<std::size_t>(kind)];
}

// Messages name files by their full path.
std::string FullPath(const std::string& fileName) {
  // With an error_code a failure gives an empty path instead of an exception, and the name is then
  // used as it was given.
  std::error_code ignored;
  const auto full = std::filesystem::absolute(fileName, ignored).lexically_normal();
  return full.empty() ? fileName : full.string();
}

[[noreturn]] void RaiseOpenError(const std::string& path, int error) {
  throw EFOpenError("Cannot open file \"" + path + "\". " + SystemErrorText(error));
}

}  // namespace

void CStreamFactory::register_(CStreamFactoryClass factory, TStreamKinds kinds) {
  for (const TStreamKind kind : kinds) {
    auto& list = ListOf(kind);
    if (!list) list = make<TFactoryList>();
    // Removed first, so that a repeated registration moves the factory to the front instead of
    // listing it twice.
    list->remove(factory);
    list->insert(0, factory);
  }
}

void CStreamFactory::unregister(CStreamFactoryClass factory) {
  for (auto& list : FactoryLists()) {
    if (list) list->remove(factory);
  }
}

std::optional<std::vector<CStreamFactoryClass>> CStreamFactory::getFactories(TStreamKind kind) {
  const auto& list = ListOf(kind);
  if (!list) return std::nullopt;
  std::vector<CStreamFactoryClass> factories;
  for (std::int32_t i = 0; i < list->getCount(); ++i) factories.push_back(list->getItem(i));
  return factories;
}

std::unique_ptr<TStream> CStreamFactory::open_stream(const std::string& fileName, TStreamKind kind) {
  const std::string path = FullPath(fileName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) RaiseOpenError(path, errno);
  // POSIX lets a folder be opened read-only, so it is turned away here, before a factory could
  // take it for a file.
  if (S_ISDIR(info.st_mode)) RaiseOpenError(path, EISDIR);
  const auto& list = ListOf(kind);
  if (!list) return std::make_unique<TFileStream>(path, TFileMode::fmOpenRead);
  // Only a factory that finds the file is not its own passes it on; a real failure is the answer.
  for (const CStreamFactoryClass factory : list) {
    if (auto stream = factory->newStream(path, false, false)) return stream;
  }
  throw EInvalidStreamFactory("File \"" + path + "\" is of no known file format");
}

std::unique_ptr<TStream> CStreamFactory::create_stream(const std::string& fileName, TStreamKind kind,
                                                       bool backup) {
  const auto& list = ListOf(kind);
  const std::string path = FullPath(fileName);
  // A kind without factories writes a plain file and keeps no backup, whatever was asked.
  if (!list) return std::make_unique<TSaveFileStream>(path);
  // Nothing on disk changes before the stream is finished, so each factory may be given the backup.
  for (const CStreamFactoryClass factory : list) {
    // A cipher factory that cannot be keyed returns nullptr, which passes the file on: after the
    // start-up registrations the order runs from Blowfish A through NewDES B and NewDES A to zlib.
    if (auto stream = factory->newStream(path, true, backup)) return stream;
  }
  throw EInvalidStreamFactory("No file format can create file \"" + path + "\"");
}

void RegisterStreamFactories() {
  const TStreamKinds kinds = {TStreamKind::skGeometry, TStreamKind::skShapes, TStreamKind::skPrices};
  // The plain factory goes in first and so ends up last: it does not look at signatures, and ahead
  // of the others it would hand out their files still compressed or enciphered.
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_Attic>(), kinds);
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_Presentation>(), kinds);
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_DES_A>(), kinds);
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_DES_B>(), kinds);
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_BlowFish_A>(), kinds);
}

void UnregisterStreamFactories() {
  CStreamFactory::unregister(StreamFactoryClass<CStreamFactory_BlowFish_A>());
  CStreamFactory::unregister(StreamFactoryClass<CStreamFactory_DES_B>());
  CStreamFactory::unregister(StreamFactoryClass<CStreamFactory_DES_A>());
  CStreamFactory::unregister(StreamFactoryClass<CStreamFactory_Attic>());
}

}  // namespace quorix
