/*
 * Looks numeric switches up through one replaceable reader and keeps the processor's
 * floating-point state in step with a process-wide copy. InitDebugSwitches drives the start-up
 * path: a switch is sought in the user's store, then the system's, cut to its width and applied.
 * The reader and the stored control word are the state shared here, so another reader has to be
 * installed before the switches are read to have an effect on them.
 */
#include "core/config/debug_switches.h"

#include <fpu_control.h>
#include <xmmintrin.h>

#include <atomic>

#include "core/base/exception_log.h"
#include "core/config/registry.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "the floating-point control word is set for x86 processors only"
#endif

namespace quorix {

namespace {

IPtr<IDebugValueReader>& Reader() {
  // Made on first use, so a call from another unit's static initialiser still finds it
  // constructed.
  static IPtr<IDebugValueReader> reader = CreateRegistryDebugValueReader();
  return reader;
}

std::atomic<std::uint16_t> g_controlWord{DefaultFPUCW};

std::optional<std::uint32_t> ReadEitherStore(const std::string& name) {
  // Presence decides, not the value: a user's 0 hides a system's 1.
  if (auto value = ReadDebugValue(TRootKey::rkCurrentUser, name)) return value;
  return ReadDebugValue(TRootKey::rkLocalMachine, name);
}

// MXCSR: exception masks in bits 7..12 (in the x87 order), rounding control in bits 13..14.
constexpr unsigned MxcsrMasks = 0x3Fu << 7;
constexpr unsigned MxcsrRounding = 3u << 13;

}  // namespace

void SetDebugValueReader(IDebugValueReader* reader) {
  Reader() = reader;
}

std::optional<std::uint32_t> ReadDebugValue(TRootKey root, const std::string& name) {
  if (!Reader()) return std::nullopt;
  return Reader()->readValue(root, DebugKey, name);
}

std::uint8_t ReadDebugSwitch(const std::string& name, std::uint8_t defaultValue) {
  const auto value = ReadEitherStore(name);
  return value ? static_cast<std::uint8_t>(*value & 0xFF) : defaultValue;
}

std::uint16_t ReadFPUControlWord(std::uint16_t defaultValue) {
  const auto value = ReadEitherStore("FPUCW");
  return value ? static_cast<std::uint16_t>(*value & 0xFFFF) : defaultValue;
}

std::uint16_t FPUCW() noexcept {
  return g_controlWord.load(std::memory_order_relaxed);
}

void SetFPUControlWord(std::uint16_t controlWord) noexcept {
  // Both control registers belong to the calling thread, while g_controlWord is one for the
  // process.
  fpu_control_t x87 = controlWord;
  _FPU_SETCW(x87);
  // Double arithmetic runs on the SSE unit: it gets the same masks and rounding.
  unsigned mxcsr = _mm_getcsr() & ~(MxcsrMasks | MxcsrRounding);
  // With 0x133F the six mask bits give 0x1F80 and the rounding bits 10..11 give 0 (nearest); the
  // x87 precision bits 8..9 have no SSE counterpart.
  mxcsr |= (controlWord & 0x3Fu) << 7;
  mxcsr |= ((controlWord >> 10) & 3u) << 13;
  _mm_setcsr(mxcsr);
  g_controlWord.store(controlWord, std::memory_order_relaxed);
}

void InitDebugSwitches() {
  SetExceptionLogging(ReadDebugSwitch("exceptionLogging", 0) != 0);
  SetFPUControlWord(ReadFPUControlWord(DefaultFPUCW));
}

}  // namespace quorix
