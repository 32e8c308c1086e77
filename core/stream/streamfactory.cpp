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

constexpr std::size_t KindCount = static_cast<std::size_t>(TStreamKind::skTextures) + 1;

using TFactoryList = CPointerList<CStreamFactoryClass>;
// One list per kind, made by the first registration for that kind; released with the program.
using TFactoryLists = std::array<IPtr<TFactoryList>, KindCount>;

TFactoryLists& FactoryLists() {
  static TFactoryLists lists;
  return lists;
}

IPtr<TFactoryList>& ListOf(TStreamKind kind) {
  return FactoryLists()[static_cast<std::size_t>(kind)];
}

[[noreturn]] void RaiseOpenError(const std::string& fileName, int error) {
  std::error_code ignored;
  const auto full = std::filesystem::absolute(fileName, ignored).lexically_normal();
  throw EFOpenError("Cannot open file \"" + (full.empty() ? fileName : full.string()) + "\". " +
                    SystemErrorText(error));
}

}  // namespace

void CStreamFactory::register_(CStreamFactoryClass factory, TStreamKinds kinds) {
  for (const TStreamKind kind : kinds) {
    auto& list = ListOf(kind);
    if (!list) list = make<TFactoryList>();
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
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0) RaiseOpenError(fileName, errno);
  if (S_ISDIR(info.st_mode)) RaiseOpenError(fileName, EISDIR);
  const auto& list = ListOf(kind);
  if (!list) return std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
  for (const CStreamFactoryClass factory : list) {
    try {
      if (auto stream = factory->newStream(fileName, false, false)) return stream;
    } catch (const std::exception&) {  // not this factory's file: the next one is asked
    }
  }
  throw EInvalidStreamFactory();
}

std::unique_ptr<TStream> CStreamFactory::create_stream(const std::string& fileName, TStreamKind kind,
                                                       bool backup) {
  const auto& list = ListOf(kind);
  if (!list) return std::make_unique<TSaveFileStream>(fileName);
  // Nothing on disk changes before the stream is finished, so each factory may be given the backup.
  for (const CStreamFactoryClass factory : list) {
    try {
      if (auto stream = factory->newStream(fileName, true, backup)) return stream;
    } catch (const std::exception&) {  // the next factory is asked
    }
  }
  throw EInvalidStreamFactory();
}

void RegisterStreamFactories() {
  const TStreamKinds kinds = {TStreamKind::skGeometry, TStreamKind::skShapes, TStreamKind::skPrices};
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
