// The value an automation call passes and returns by name: empty, a Boolean, a 32-bit integer, a
// currency (fixed point, four decimals), a double, a date (days since 1899-12-30), UTF-8 text or a
// counted interface.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "automation/base/automation_error.h"
#include "core/base/interfaces.h"

namespace quorix {

struct TCurrency {
  std::int64_t value = 0;  // units of 1/10,000
  friend bool operator==(TCurrency, TCurrency) = default;
};

struct TOleDate {
  double days = 0;
  friend bool operator==(TOleDate, TOleDate) = default;
};

class TVariant {
 public:
  enum class TKind { empty, boolean, integer, currency, real, date, text, interface };

  TVariant() = default;
  TVariant(bool value) : _value(value) {}
  TVariant(std::int32_t value) : _value(value) {}
  TVariant(TCurrency value) : _value(value) {}
  TVariant(double value) : _value(value) {}
  TVariant(TOleDate value) : _value(value) {}
  TVariant(std::string value) : _value(std::move(value)) {}
  TVariant(const char* value) : _value(std::string(value)) {}
  TVariant(IPtr<IInterface> value) : _value(std::move(value)) {}
  template <Interface I>
  requires(!std::is_same_v<I, IInterface>) TVariant(const IPtr<I>& value)
      : _value(IPtr<IInterface>(value.get())) {}

  TKind kind() const noexcept { return static_cast<TKind>(_value.index()); }
  bool isEmpty() const noexcept { return kind() == TKind::empty; }

  // The value as T; DISP_E_TYPEMISMATCH when it holds another kind. An integer widens to a double,
  // and an interface to the interface asked for when the object answers it.
  template <class T>
  T as() const;

  friend bool operator==(const TVariant&, const TVariant&) = default;

 private:
  [[noreturn]] static void mismatch();

  std::variant<std::monostate, bool, std::int32_t, TCurrency, double, TOleDate, std::string, IPtr<IInterface>>
      _value;
};

template <class T>
struct TIsInterfacePtr : std::false_type {};
template <class I>
struct TIsInterfacePtr<IPtr<I>> : std::true_type {
  using Face = I;
};

template <class T>
T TVariant::as() const {
  if constexpr (std::is_same_v<T, TVariant>) {
    return *this;
  } else if constexpr (std::is_same_v<T, double>) {
    if (const auto* value = std::get_if<std::int32_t>(&_value)) return *value;
    if (const auto* value = std::get_if<double>(&_value)) return *value;
    mismatch();
  } else if constexpr (TIsInterfacePtr<T>::value) {
    if (isEmpty()) return nullptr;
    const auto* value = std::get_if<IPtr<IInterface>>(&_value);
    if (!value) mismatch();
    if (!*value) return nullptr;
    if constexpr (std::is_same_v<typename TIsInterfacePtr<T>::Face, IInterface>) {
      return *value;
    } else {
      T face = value->template query<typename TIsInterfacePtr<T>::Face>();
      if (!face) mismatch();
      return face;
    }
  } else {
    if (const auto* value = std::get_if<T>(&_value)) return *value;
    mismatch();
  }
}

}  // namespace quorix
