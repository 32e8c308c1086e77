// The data binder of tool windows: it moves values between the selected objects and the window's
// controls. A refresh opens a binding, enters the controls, hands in one value per control for
// every selected object and closes the binding; each control then shows the value all objects
// share, is cleared when they disagree and disabled when none gave a value, and is coloured by
// whether it holds a defined value. Apply reads only the defined values, so mixed properties the
// user left alone are never written back.
//
//   if (binder->lock(this)) {            // False: a binding is under way, leave it alone
//     binder->addControl(edit_height);    // then, for every selected object:
//     binder->setValue(edit_height, TValue::fromExtended(height));
//     binder->unlock(this);               // on every path out, a raised error's included
//   }
//
// The binder knows no control types: the first class of the assigner list that accepts a control
// reads and writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaces.h"

class QObject;
class QWidget;

namespace quorix {

enum TValueKind : std::uint8_t { vk_empty, vk_string, vk_integer, vk_boolean, vk_extended };

// A reader asked for a kind the value does not hold.
class EValueKind : public Exception {
 public:
  EValueKind() : Exception("") {}
};

// getValue of a control that holds no defined value.
class EDataBinderRead : public Exception {
 public:
  EDataBinderRead() : Exception("") {}
};

// A tagged value; only the field named by _kind means anything.
struct TValue {
  TValueKind _kind = vk_empty;
  std::string _string;  // UTF-8
  std::int32_t _integer = 0;
  bool _boolean = false;
  long double _extended = 0;

  static TValue fromString(std::string value);
  static TValue fromInteger(std::int32_t value);
  static TValue fromBoolean(bool value);
  static TValue fromExtended(long double value);

  // Each raises EValueKind when the value is not of its kind (the empty value included).
  const std::string& asString() const;
  std::int32_t asInteger() const;
  bool asBoolean() const;
  long double asExtended() const;

  bool isEmpty() const { return _kind == vk_empty; }
};

// Whether two values count as one when merged: the same kind and content, floats within
// max(min(|a|, |b|) * 1e-15, 1e-15) of each other. Two empty values are never the same.
bool SameBoundValue(const TValue& a, const TValue& b);

// The merged value of one control in the binding under way.
struct TValueEntry {
  bool _empty = true;  // no value has arrived yet
  TValue _value;
};

// Controls in the order they came, searched by identity.
struct TControlSet {
  std::vector<QWidget*> _controls;

  bool contains(const QWidget* control) const;
  // Appends a control that is not there yet.
  void add(QWidget* control);
  void remove(const QWidget* control);
};

// Reads and writes one kind of control. An assigner is a class of its own with no state, listed
// once; the first in the list that accepts a control serves it.
class CAssigner {
 public:
  // Whether the control is of the assigner's class or a subclass of it.
  virtual bool accepts(QWidget* control) const = 0;
  virtual TValue getValue(QWidget* control) const = 0;
  virtual void setValue(QWidget* control, const TValue& value) const = 0;

  // Appends the assigner class A to the list (C++ keeps "register" to itself).
  template <class A>
  static void registerClass() {
    static const A assigner;
    append(&assigner);
  }

 protected:
  CAssigner() = default;
  ~CAssigner() = default;

 private:
  static void append(const CAssigner* assigner);
};

using CAssignerClass = const CAssigner*;

// The assigner list in registration order.
const std::vector<CAssignerClass>& Assigners();
// The first assigner that accepts the control; nullptr when none does.
CAssignerClass FindAssigner(QWidget* control);

// The combo box's item index; -1 when nothing is chosen.
class CAssigner_TCombobox final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// Ticked or not; the partly checked state stands for no value.
class CAssigner_TCheckbox final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// The integer spin edit's value; an empty text is no value.
class CAssigner_TIntSpinEdit final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// The value of a float spin edit of any kind; an empty text is no value.
class CAssigner_TAbstractFloatSpinEdit final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// The radio group's item index; no button chosen is no value.
class CAssigner_TRadioGroup final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// The index of the first checkable tool button that is down; none down is no value. A value puts
// exactly its button down and the buttons' groups back to exclusive; no value leaves all up with
// the exclusivity off, so that they may stay up.
class CAssigner_TToolbar final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// The text of a line or plain-text edit; an empty text is still a text.
class CAssigner_TCustomEdit final : public CAssigner {
 public:
  bool accepts(QWidget* control) const override;
  TValue getValue(QWidget* control) const override;
  void setValue(QWidget* control, const TValue& value) const override;
};

// Registers the built-in assigners; the spin edits ahead of the edits they derive from.
void RegisterDataBinderAssigners();

// The binder of one tool window. The window handles passed to lock and unlock are not used.
struct IDataBinder : virtual IInterface {
  // Opens a binding with an empty table; False, with the binding under way kept, when one is.
  virtual bool lock(QWidget* window) = 0;
  // Writes every entry to its control and ends the binding; False when none was under way. The
  // binding ends even when a control's write raises; the error then goes on.
  virtual bool unlock(QWidget* window) = 0;
  // Enters the control with no value yet; EDictionary "key already in dict" when it is in.
  virtual void addControl(QWidget* control) = 0;
  // Marks the control as holding a defined value and colours it so.
  virtual void validateControl(QWidget* control) = 0;
  // A control's change: outside a binding it is the user's, validates the control and answers
  // True (EInvalidCast for a sender that is no control); during one it is the binder's own write.
  virtual bool controlChanged(QObject* sender) = 0;
  // The control's value when it holds a defined one.
  virtual bool tryGetValue(QWidget* control, TValue& value) = 0;
  // Raises EDataBinderRead when the control holds no defined value.
  virtual TValue getValue(QWidget* control) = 0;
  // Merges one object's value into the control's entry; EDictionary "key not in dict" for a
  // control that was not added.
  virtual void setValue(QWidget* control, const TValue& value) = 0;
  virtual bool isBinding() = 0;
};

IPtr<IDataBinder> CreateDataBinder();

}  // namespace quorix
