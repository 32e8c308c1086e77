// The converters of the program settings that need a text form of their own. Folder settings use
// core/config's folder converter (CreateFolderConverter): the program folder written as
// "%Program%", a trailing delimiter dropped when written and added when read.
#pragma once

#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"
#include "core/raster/graphics_colors.h"

namespace quorix {

// A file path (std::string): the library folders in it are written as their placeholders
// ("%Furniture%chair.meb") and unfolded when read.
class CFileNameConverter final : public Implements<TSafeInterfacedObject, IVariableConverter> {
 public:
  std::string variable_to_string(const void* variable) override;
  void string_to_variable(const std::string& text, void* variable) override;
};

// A VAT rate in percent (float): a negative rate is written as "н/д"; "н/д" and "-" read as -1;
// a text that is no rate from 0 to 100 keeps the current rate.
class CVATConverter final : public Implements<TSafeInterfacedObject, IVariableConverter> {
 public:
  std::string variable_to_string(const void* variable) override;
  void string_to_variable(const std::string& text, void* variable) override;
};

// A list of colours (std::vector<TRGBA>): each colour's framework text followed by ";" ("clRed;"
// or "$00880000;"). Reading empties the list, then appends the colour of every piece between ";"
// and ","; empty pieces are skipped, and a piece that is no colour raises EConvertError, keeping
// the colours before it.
class CColorsConverter final : public Implements<TSafeInterfacedObject, IVariableConverter> {
 public:
  std::string variable_to_string(const void* variable) override;
  void string_to_variable(const std::string& text, void* variable) override;
};

IPtr<IVariableConverter> CreateFileNameConverter();
IPtr<IVariableConverter> CreateVATConverter();
IPtr<IVariableConverter> CreateColorsConverter();

}  // namespace quorix
