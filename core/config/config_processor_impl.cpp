/*
 * Moves configuration variables between memory and an IINI, one visit call per variable, using the
 * variable's kind to choose the C++ type behind the untyped pointer. Objects go through
 * visitProperties, which copies a published property into a local, calls visit again on that local
 * under a dotted key and, when reading, hands the result to the property's setter. The reader
 * starts from the value already in the variable, so that value doubles as the default. The
 * writer's entries reach updateFile through complete or, when that was not called, through the
 * destructor.
 */
#include "core/config/config_processor_impl.h"

#include <cmath>
#include <limits>

#include "core/base/sys_utils.h"
#include "core/base/update.h"

namespace quorix {

namespace {

// The float of a stored text; nothing when the text is no number or the value does not fit the
// variable's type.
template <class T>
bool ReadFloatText(const std::string& text, T& variable) {
  const std::optional<long double> value = StoredTextToFloat(text);
  if (!value) return false;
  // The range is checked in long double before the cast, because converting a value outside the
  // range of a narrower type is undefined. For a float, 1E39 is refused here and the variable
  // keeps what it had.
  if (std::fabs(*value) > static_cast<long double>(std::numeric_limits<T>::max())) return false;
  variable = static_cast<T>(*value);
  return true;
}

}  // namespace

void CINIProcessor::visitProperties(TPublished& object, const std::string& section, const std::string& key,
                                    bool reading) {
  for (const TPropertyInfo& property : object.getPublishedProperties()) {
    const std::string name = key + "." + std::string(property.name);
    try {
      // One generic body serves the three local types below. The getter runs first even when
      // reading, since visit takes the local's present value as the default for a missing entry.
      const auto pass = [&](auto& value) {
        property.get(object, &value);
        visit(&value, section, name, property.kind, nullptr);
        // The setter runs even when the entry was missing, giving the property its own value back,
        // so its side effects, such as a change notification, happen on every read.
        if (reading) property.set(object, &value);
      };
      switch (property.kind) {
        case TVariableKind::varInteger: {
          std::int32_t value = 0;
          pass(value);
          break;
        }
        case TVariableKind::varExtended: {
          long double value = 0;
          pass(value);
          break;
        }
        case TVariableKind::varString: {
          std::string value;
          pass(value);
          break;
        }
        default:
          break;  // other kinds of properties are not stored
      }
    } catch (const std::exception&) {
      // A property that cannot be stored or set does not stop its siblings.
    }
  }
}

void CINIReader::visit(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
                       IVariableConverter* converter) {
  switch (kind) {
    case TVariableKind::varByte:
    // Both kinds are handled as one unsigned byte, so an enumeration visited as varOrd must be one
    // byte wide. The cast keeps the low eight bits of the stored integer: 300 becomes 44.
    case TVariableKind::varOrd: {
      auto& v = *static_cast<std::uint8_t*>(variable);
      v = static_cast<std::uint8_t>(_ini->readInteger(section, key, v));
      break;
    }
    case TVariableKind::varBoolean: {
      auto& v = *static_cast<bool*>(variable);
      v = _ini->readBool(section, key, v);
      break;
    }
    case TVariableKind::varInteger: {
      auto& v = *static_cast<std::int32_t*>(variable);
      v = _ini->readInteger(section, key, v);
      break;
    }
    case TVariableKind::varString: {
      auto& v = *static_cast<std::string*>(variable);
      v = _ini->readString(section, key, v);
      break;
    }
    case TVariableKind::varSingle:
      // The false result can be dropped: ReadFloatText assigns only on success, so the untouched
      // variable already holds its default.
      ReadFloatText(_ini->readString(section, key, std::string()), *static_cast<float*>(variable));
      break;
    case TVariableKind::varDouble:
      ReadFloatText(_ini->readString(section, key, std::string()), *static_cast<double*>(variable));
      break;
    case TVariableKind::varExtended:
      ReadFloatText(_ini->readString(section, key, std::string()), *static_cast<long double*>(variable));
      break;
    case TVariableKind::varClass:
      // The pointer must have been made from a TPublished pointer. A cast from void* adjusts no
      // address, so passing the derived object's own address could miss the base under multiple
      // inheritance.
      visitProperties(*static_cast<TPublished*>(variable), section, key, true);
      break;
    case TVariableKind::varSettings: {
      const IPtr<ISettingsInstance> settings = query<ISettingsInstance>(static_cast<IInterface*>(variable));
      if (!settings) break;
      BeginUpdateLock(settings.get(), AllUpdateFlags);
      try {
        if (TPublished* instance = settings->getInstance()) visitProperties(*instance, section, key, true);
      } catch (...) {
        EndUpdateLock(settings.get());
        throw;
      }
      EndUpdateLock(settings.get());
      break;
    }
    case TVariableKind::varCustom: {
      if (!converter) break;
      // The variable's own text is the default, so a missing entry still passes through
      // string_to_variable. A converter must therefore accept the text it produces.
      const std::string text = _ini->readString(section, key, converter->variable_to_string(variable));
      converter->string_to_variable(text, variable);
      break;
    }
  }
}

CINIWriter::~CINIWriter() {
  if (_completed) return;
  try {
    _ini->updateFile();
  } catch (const std::exception&) {
    // Destruction cannot report; callers that must know call complete.
  }
}

void CINIWriter::complete() {
  // Set before updateFile, so that when updateFile throws, the destructor does not quietly try a
  // second time.
  _completed = true;
  _ini->updateFile();
}

void CINIWriter::visit(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
                       IVariableConverter* converter) {
  switch (kind) {
    case TVariableKind::varByte:
    case TVariableKind::varOrd:
      _ini->writeInteger(section, key, *static_cast<const std::uint8_t*>(variable));
      break;
    case TVariableKind::varBoolean:
      _ini->writeBool(section, key, *static_cast<const bool*>(variable));
      break;
    case TVariableKind::varInteger:
      _ini->writeInteger(section, key, *static_cast<const std::int32_t*>(variable));
      break;
    case TVariableKind::varString:
      _ini->writeString(section, key, *static_cast<const std::string*>(variable));
      break;
    case TVariableKind::varSingle:
      _ini->writeString(section, key, FloatToStr(*static_cast<const float*>(variable)));
      break;
    case TVariableKind::varDouble:
      _ini->writeString(section, key, FloatToStr(*static_cast<const double*>(variable)));
      break;
    case TVariableKind::varExtended:
      _ini->writeString(section, key, FloatToStr(*static_cast<const long double*>(variable)));
      break;
    case TVariableKind::varClass:
      visitProperties(*static_cast<TPublished*>(variable), section, key, false);
      break;
    case TVariableKind::varSettings: {
      const IPtr<ISettingsInstance> settings = query<ISettingsInstance>(static_cast<IInterface*>(variable));
      if (!settings) break;
      // No update lock is needed as in the reader, because with reading false visitProperties
      // calls getters only.
      if (TPublished* instance = settings->getInstance()) visitProperties(*instance, section, key, false);
      break;
    }
    case TVariableKind::varCustom:
      // Without a converter no text can be made, so nothing is written under the key.
      if (converter) _ini->writeString(section, key, converter->variable_to_string(variable));
      break;
  }
}

IPtr<CINIReader> CreateINIReader(IINI* ini) {
  return make<CINIReader>(ini);
}

IPtr<CINIWriter> CreateINIWriter(IINI* ini) {
  return make<CINIWriter>(ini);
}

}  // namespace quorix
