// Generators: a routine that produces values one by one, run on a fiber of its own and read as an
// IIterator<T>. Each moveNext switches into the routine until it hands over its next value (or
// ends); releasing the iterator early stops the routine at its pending hand-over, so that its
// clean-up runs.
//
//   class CSquares : public CGenerator<int> {
//     void generate() override { for (int i = 1; i <= 3; ++i) yieldValue(i * i); }
//   };
//
// CPlugins<T> enumerates the registered plug-ins that implement T, in registration order, reading
// the host's live list as it advances.
#pragma once

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/runtime/fibers.h"
#include "core/runtime/plugin_host_intf.h"

namespace quorix {

// Raised in a generator's routine at its pending hand-over when the generator is released.
class EStopGenerator : public EStopFiber {
 public:
  EStopGenerator() = default;
};

template <class T = void>
class CGenerator;

// The untyped base: the routine's fiber and the switching between it and its consumer.
template <>
class CGenerator<void> : public TSafeInterfacedObject {
 protected:
  // Nothing runs yet.
  CGenerator()
      : _consumer(CurrentFiber()), _fiber(CreateFiber([this] {
          try {
            // A generator released before its first step runs nothing of its routine.
            if (!_stop) generate();
          } catch (...) {
            _done = true;
            throw;
          }
          _done = true;
        })) {}

  // The producing routine; hands its values over with the typed generator's yieldValue.
  virtual void generate() = 0;

  // Runs the routine up to its next hand-over; false once it has ended.
  bool step() {
    _consumer = CurrentFiber();
    SwitchFiber(_fiber.get());
    return !_done;
  }

  // Returns to the consumer; raises EStopGenerator when the generator is being released.
  void handOver() {
    if (_stop) throw EStopGenerator();
    SwitchFiber(_consumer);
    if (_stop) throw EStopGenerator();
  }

  // Stops a routine that has not ended while the object is still whole.
  void beforeDestruction() override {
    TSafeInterfacedObject::beforeDestruction();
    if (!_done) {
      _stop = true;
      step();
    }
  }

 private:
  // The fiber that asked for the current step: values go to it.
  TFiber* _consumer;
  TFiberPtr _fiber;
  bool _done = false;
  bool _stop = false;
};

template <class T>
class CGenerator : public Implements<CGenerator<void>, IIterator<T>> {
 public:
  using Item = ListItem<T>;

  IPtr<IIterator<T>> getEnumerator() override { return this; }
  Item getCurrent() override { return _current; }
  bool moveNext() override { return this->step(); }

 protected:
  // Hands a value to the consumer and waits for the next step.
  void yieldValue(Item value) {
    _current = std::move(value);
    this->handOver();
  }

 private:
  Item _current{};
};

// The registered plug-ins that answer an interface identifier, as T, in registration order.
template <Interface T>
class CPlugins : public Implements<TSafeInterfacedObject, IIterator<T>> {
 public:
  CPlugins(IPluginSequence* sequence, const TGUID& iid) : _sequence(sequence), _guid(iid) {}
  CPlugins(IPtr<IIterator<IInterface>> plugins, const TGUID& iid)
      : _plugins(std::move(plugins)), _guid(iid) {}

  // Walks the host's list as the caller advances; nothing while there is no host.
  static IPtr<IIterator<T>> plugins(const TGUID& iid = T::iid) {
    if (IPluginSequence* sequence = detail::pluginSequence.get()) return make<CPlugins>(sequence, iid);
    if (const IPtr<IPluginHost> host = GetPluginHost()) return make<CPlugins>(host->getPlugins(), iid);
    return make<CArrayIterator<T>>(nullptr);
  }

  // The first registered plug-in that answers iid, or nullptr.
  static IPtr<T> getPlugin(const TGUID& iid = T::iid) {
    // No plug-in code but QueryInterface runs meanwhile, so the host's list stays as it is.
    if (IPluginSequence* sequence = detail::pluginSequence.get()) {
      std::int32_t count = 0;
      const IPtr<IInterface>* items = sequence->peekPlugins(count);
      for (std::int32_t index = 0; index < count; ++index) {
        if (IPtr<T> face = answer(items[index].get(), iid)) return face;
      }
      return nullptr;
    }
    const IPtr<IPluginHost> host = GetPluginHost();
    if (!host) return nullptr;
    for (const IPtr<IInterface>& plugin : host->getPlugins()) {
      if (IPtr<T> face = answer(plugin.get(), iid)) return face;
    }
    return nullptr;
  }

  IPtr<IIterator<T>> getEnumerator() override { return this; }
  ListItem<T> getCurrent() override { return _current; }
  // A filter over the live list rather than a generator: a hook walks it on every call, and a
  // fiber per walk would cost more than the walk.
  bool moveNext() override {
    _current = nullptr;
    if (_sequence) {
      // The list is asked once per step: between steps the caller runs plug-in code. The host is
      // alive while it is the installed one; a walk over a host that was replaced ends.
      if (_sequence != detail::pluginSequence.get()) return false;
      std::int32_t count = 0;
      const IPtr<IInterface>* items = _sequence->peekPlugins(count);
      while (++_index < count) {
        if ((_current = answer(items[_index].get(), _guid))) return true;
      }
      _index = count;
      return false;
    }
    while (_plugins->moveNext()) {
      if ((_current = answer(_plugins->getCurrent().get(), _guid))) return true;
    }
    return false;
  }

 private:
  // The plug-in as T when it answers iid.
  static IPtr<T> answer(IInterface* plugin, const TGUID& iid) {
    IPtr<T> face = query<T>(plugin);
    if (face && iid != T::iid && !Supports(plugin, iid)) return nullptr;
    return face;
  }

  // One of the two: the installed host's sequence read in place (not counted, so that a walk
  // left standing keeps no host alive), or a host's iterator.
  IPluginSequence* _sequence = nullptr;
  std::int32_t _index = -1;
  IPtr<IIterator<IInterface>> _plugins;
  TGUID _guid;
  IPtr<T> _current;
};

}  // namespace quorix
