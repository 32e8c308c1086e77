// Settings bound to program variables. Each variable is bound under a section and a key of one
// configuration, with its kind; a reader visits the configuration to fill the variables from an
// INI file or the settings store, a writer to store them. INI access goes through IINI, which has
// three forms: over an INI file, over a key of the settings store, and over another IINI whose
// sections and keys are mapped to other names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/interfaces.h"
#include "core/config/ini_files.h"

namespace quorix {

// The type of a bound variable and how it is stored. The variable address given to bind points to:
enum class TVariableKind : std::uint8_t {
  varByte = 0,      // std::uint8_t, stored as integer text
  varOrd = 1,       // an enumeration kept in one byte (std::uint8_t), stored as its ordinal
  varBoolean = 2,   // bool, stored in the INI's Boolean form
  varInteger = 3,   // std::int32_t
  varString = 4,    // std::string
  varSingle = 5,    // float, stored as float text
  varDouble = 6,    // double
  varExtended = 7,  // long double
  varClass = 8,     // a TPublished object (the address is the object): one entry per property
  varSettings = 9,  // an IInterface that answers ISettingsInstance (the address is the interface)
  varCustom = 10,   // any variable, as text made and parsed by the entry's IVariableConverter
};

struct IVariableConverter : virtual IInterface {
  static constexpr TGUID iid = "{AD742CDA-4432-4899-9324-89567CFEF923}"_guid;
  virtual std::string variable_to_string(const void* variable) = 0;
  virtual void string_to_variable(const std::string& text, void* variable) = 0;
};

struct IConfigurationVisitor : virtual IInterface {
  static constexpr TGUID iid = "{2998323B-F5DD-4F11-969F-50CEF0DAE81B}"_guid;
  virtual void visit(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
                     IVariableConverter* converter) = 0;
};

struct IConfiguration : virtual IInterface {
  static constexpr TGUID iid = "{B14DB6EF-5FBB-4286-BF58-52CEF22D4C23}"_guid;
  // Binds the variable under section and key (names compared ignoring case). A key already bound
  // in that section keeps its first variable, and the result is false.
  virtual bool bind(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
                    IVariableConverter* converter = nullptr) = 0;
  // Visits every entry, sections and keys in sorted order. A failure of one entry is dropped and
  // the walk goes on with the next.
  virtual void process(IConfigurationVisitor* visitor) = 0;
};

namespace config_detail {

template <class>
inline constexpr bool kNoKind = false;

}  // namespace config_detail

class TPublished;

// The kind that stores a variable of type T; a type no kind stores does not compile.
template <class T>
constexpr TVariableKind VariableKindOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return TVariableKind::varBoolean;
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == 1, "an enumeration is stored as an ordinal in one byte");
    return TVariableKind::varOrd;
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return TVariableKind::varByte;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return TVariableKind::varInteger;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return TVariableKind::varString;
  } else if constexpr (std::is_same_v<T, float>) {
    return TVariableKind::varSingle;
  } else if constexpr (std::is_same_v<T, double>) {
    return TVariableKind::varDouble;
  } else if constexpr (std::is_same_v<T, long double>) {
    return TVariableKind::varExtended;
  } else if constexpr (std::is_base_of_v<IInterface, T>) {
    static_assert(!std::is_base_of_v<TPublished, T>, "bind the interface or the object, not both");
    return TVariableKind::varSettings;
  } else if constexpr (std::is_base_of_v<TPublished, T>) {
    return TVariableKind::varClass;
  } else {
    static_assert(config_detail::kNoKind<T>, "no kind stores this type: bind it with a converter");
    return TVariableKind::varCustom;
  }
}

// Binds the variable with the kind its type calls for, so that the reader and the writer always
// see the variable as the type it has.
template <class T>
bool Bind(IConfiguration* configuration, T& variable, const std::string& section, const std::string& key) {
  static_assert(!std::is_const_v<T>, "a bound variable is written when the configuration is read");
  constexpr TVariableKind kind = VariableKindOf<T>();
  if constexpr (kind == TVariableKind::varSettings) {
    return configuration->bind(static_cast<IInterface*>(&variable), section, key, kind);
  } else if constexpr (kind == TVariableKind::varClass) {
    return configuration->bind(static_cast<TPublished*>(&variable), section, key, kind);
  } else {
    return configuration->bind(&variable, section, key, kind);
  }
}

// Binds a variable of any type as varCustom: the converter makes its text and parses it back, and
// must be one made for variables of type T.
template <class T>
bool Bind(IConfiguration* configuration, T& variable, const std::string& section, const std::string& key,
          IVariableConverter* converter) {
  static_assert(!std::is_const_v<T>, "a bound variable is written when the configuration is read");
  return configuration->bind(&variable, section, key, TVariableKind::varCustom, converter);
}

struct IINI : virtual IInterface {
  static constexpr TGUID iid = "{7F5E8F3B-241E-45D9-8011-505F7BEBCD0F}"_guid;
  virtual void writeInteger(const std::string& section, const std::string& key, std::int32_t value) = 0;
  virtual void writeBool(const std::string& section, const std::string& key, bool value) = 0;
  virtual void writeFloat(const std::string& section, const std::string& key, double value) = 0;
  virtual void writeString(const std::string& section, const std::string& key, const std::string& value) = 0;
  virtual void writeDateTime(const std::string& section, const std::string& key, TDateTime value) = 0;
  virtual std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t def) = 0;
  virtual bool readBool(const std::string& section, const std::string& key, bool def) = 0;
  virtual double readFloat(const std::string& section, const std::string& key, double def) = 0;
  virtual std::string readString(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
  virtual TDateTime readDateTime(const std::string& section, const std::string& key, TDateTime def) = 0;
  // The key names of a section.
  virtual std::vector<std::string> readSection(const std::string& section) = 0;
  // The lines name=value of a section.
  virtual std::vector<std::string> readSectionValues(const std::string& section) = 0;
  virtual std::vector<std::string> readSections() = 0;
  virtual void eraseSection(const std::string& section) = 0;
  virtual void updateFile() = 0;
};

struct IINIMapper : virtual IInterface {
  static constexpr TGUID iid = "{70B9436F-D576-4804-88CD-2F8521BD2FFB}"_guid;
  virtual std::string mapSection(const std::string& section, const std::string& key) = 0;
  virtual std::string mapKey(const std::string& section, const std::string& key) = 0;
};

struct ISettingsInstance : virtual IInterface {
  static constexpr TGUID iid = "{84254A51-36C2-4C3D-8150-1E735ABE9E0F}"_guid;
  // The object whose published properties hold the settings.
  virtual TPublished* getInstance() = 0;
};

// One published property of a class: what the configuration stores of an object of kind
// varClass or varSettings, under the bound key, a point and the property's name. The property's
// value passes through the visitor as a temporary variable of the kind given: integers, Booleans
// and enumerations as varInteger (std::int32_t), floats as varExtended (long double), texts as
// varString (std::string).
struct TPropertyInfo {
  std::string_view name;
  TVariableKind kind;
  void (*get)(TPublished& object, void* value);
  void (*set)(TPublished& object, const void* value);
};

// An object with published properties, listed in a static table of its class.
class TPublished {
 public:
  virtual std::span<const TPropertyInfo> getPublishedProperties() const = 0;

 protected:
  ~TPublished() = default;
};

namespace published_detail {

template <class T>
struct Getter;
template <class C, class V>
struct Getter<V (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<V>;
};
template <class C, class V>
struct Getter<V (C::*)()> {
  using Class = C;
  using Value = std::remove_cvref_t<V>;
};

template <class V>
constexpr TVariableKind KindOf() {
  if constexpr (std::is_same_v<V, std::string>) {
    return TVariableKind::varString;
  } else if constexpr (std::is_floating_point_v<V>) {
    return TVariableKind::varExtended;
  } else {
    static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "a property is an integer, a float or a text");
    return TVariableKind::varInteger;
  }
}

template <class V>
using Stored = std::conditional_t<std::is_same_v<V, std::string>, std::string,
                                  std::conditional_t<std::is_floating_point_v<V>, long double, std::int32_t>>;

}  // namespace published_detail

// The table entry of a property read by the member Get and written by the member Set, as
//   static constexpr TPropertyInfo properties[] = {
//       PublishedProperty<&CFoo::getSize, &CFoo::setSize>("size"), ...};
template <auto Get, auto Set>
constexpr TPropertyInfo PublishedProperty(std::string_view name) {
  using G = published_detail::Getter<decltype(Get)>;
  using C = typename G::Class;
  using V = typename G::Value;
  using S = published_detail::Stored<V>;
  return TPropertyInfo{name, published_detail::KindOf<V>(),
                       [](TPublished& object, void* value) {
                         *static_cast<S*>(value) = static_cast<S>((static_cast<C&>(object).*Get)());
                       },
                       [](TPublished& object, const void* value) {
                         if constexpr (std::is_same_v<V, bool>) {
                           (static_cast<C&>(object).*Set)(*static_cast<const S*>(value) != 0);
                         } else {
                           (static_cast<C&>(object).*Set)(static_cast<V>(*static_cast<const S*>(value)));
                         }
                       }};
}

}  // namespace quorix
