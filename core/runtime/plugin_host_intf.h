// The plug-in host as the rest of the system sees it: one process-wide host, made at start-up and
// released at shutdown, whose list of registered plug-ins every hook call site walks.
#pragma once

#include <cstdint>

#include "core/base/interfaces.h"
#include "core/base/list.h"

namespace quorix {

// The tabs of the library window, which plug-ins see; the settings keep them as one-byte ordinals.
enum class TLibraryTabKind : std::uint8_t {
  ltFurniture,
  ltElements,
  ltVaria,
  ltTemplates,
  ltProjects,
  ltMaterials
};
inline constexpr int LibraryTabCount = 6;
// A set of tab kinds, one bit per kind.
using TTabKinds = std::uint8_t;

struct IPluginHost : virtual IInterface {
  static constexpr TGUID iid = "{737961DB-6FDA-4FC2-8790-F9FFEA615F2E}"_guid;
  virtual void add(IInterface* plugin) = 0;
  virtual void addAll(IIterable<IInterface>* plugins) = 0;
  virtual void removeAll() = 0;
  // A new iterator over the registered plug-ins in order of registration.
  virtual IPtr<IIterator<IInterface>> getPlugins() = 0;
};

// The registered plug-ins read in place, for the lookups that walk them on every hook call: no
// iterator and no counted reference per item.
struct IPluginSequence : virtual IInterface {
  static constexpr TGUID iid = "{AEDBF0FD-E8E3-460D-B659-CBBD11F00EF1}"_guid;
  // The plug-ins in order of registration, count of them, in place: valid until the host's list
  // next changes, so a walk asks again after running any plug-in code.
  virtual const IPtr<IInterface>* peekPlugins(std::int32_t& count) = 0;
};

namespace detail {
inline IPtr<IPluginHost> pluginHost;
// The host's sequence when it offers one.
inline IPtr<IPluginSequence> pluginSequence;
}  // namespace detail

// The host, or nullptr before start-up has made it and after shutdown has released it.
inline IPtr<IPluginHost> GetPluginHost() {
  return detail::pluginHost;
}
inline void SetPluginHost(IPluginHost* host) {
  detail::pluginSequence = query<IPluginSequence>(host);
  detail::pluginHost = host;
}

}  // namespace quorix
