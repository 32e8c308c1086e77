// An object known by a key name within its list (units of measure, number styles, format settings).
// Named-object lists search by that name.
#pragma once

#include <string>

#include "core/base/interfaces.h"

namespace quorix {

struct INamedObject : virtual IInterface {
  static constexpr TGUID iid = "{F33A192B-1AB9-4599-83FE-7220A17C0811}"_guid;
  // The key name: unique within its list, compared ignoring the case of ASCII letters.
  virtual std::string getName() = 0;
  // The text shown to the user; follows the language of the program.
  virtual std::string getCaption() = 0;
};

}  // namespace quorix
