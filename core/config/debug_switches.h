// Debug switches: 32-bit values under the key "Software\Orvek\Debug", looked up in the user's store
// first and then in the system's, read once at start-up before anything else of the system runs.
// The stores are read through a reader: the settings store's (core/registry.h) unless another is
// installed; without one every switch keeps its default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

// The key under which the debug switches live.
inline constexpr const char* DebugKey = "Software\\Orvek\\Debug";

// The two stores of keyed values: the user's (searched first) and the system's.
enum class TRootKey { rkCurrentUser, rkLocalMachine };

struct IDebugValueReader : virtual IInterface {
  static constexpr TGUID iid = "{787B690B-2D02-4EF3-849E-40581BA69709}"_guid;
  // The value of name under key in that store, or nothing when the key or the value is missing or
  // the value is not a number of at most 32 bits.
  virtual std::optional<std::uint32_t> readValue(TRootKey root, const std::string& key,
                                                 const std::string& name) = 0;
};

// Installs the reader of the stores (nullptr: no store, the defaults hold).
void SetDebugValueReader(IDebugValueReader* reader);

// The value name under the debug key of root, when there is one.
std::optional<std::uint32_t> ReadDebugValue(TRootKey root, const std::string& name);
// The low byte of the user's value, else of the system's, else defaultValue.
std::uint8_t ReadDebugSwitch(const std::string& name, std::uint8_t defaultValue);
// The same for "FPUCW", keeping the low 16 bits.
std::uint16_t ReadFPUControlWord(std::uint16_t defaultValue);

// Every floating-point exception masked, 64-bit precision, rounding to the nearest.
inline constexpr std::uint16_t DefaultFPUCW = 4927;  // 0x133F

// The process's floating-point control word: what start-up loaded and what code that lets foreign
// code change it restores afterwards.
std::uint16_t FPUCW() noexcept;
// Loads an x87 control word into the x87 unit and its exception masks and rounding into the SSE
// unit, and makes it the process's control word.
void SetFPUControlWord(std::uint16_t controlWord) noexcept;

// Start-up: the exception-log flag from "exceptionLogging", then the control word from "FPUCW".
void InitDebugSwitches();

}  // namespace quorix
