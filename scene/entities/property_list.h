// Property sets: the open list of text keys and values that every entity and the project carry
// for the settings without a field of their own (".entity.hidden", ".mesh.orientation", the light
// settings under ".lighting.", material keys, keys of plug-ins). Keys compare ignoring the case of
// the ASCII letters and are kept in that order; keys that begin with "__" are hidden: kept in
// memory and in undo snapshots, left out of stored files. A set lives inside its entity as an
// aggregated part and tells the entity (IPropertyEvents) when it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "core/raster/graphics_colors.h"
#include "core/stream/class_io.h"

namespace quorix {

struct IPropertySet;

// Told by a set after a change outside update brackets; the owning entity implements it.
struct IPropertyEvents : virtual IInterface {
  static constexpr TGUID iid = "{ABD10D36-FF10-44C4-8E77-8C56C7A44544}"_guid;
  virtual void propertiesChanged(IPropertySet* properties) = 0;
};

// The plug-ins' face of a property set; each operation does what IPropertySet's of that name does.
struct INEntityProperties : virtual IInterface {
  static constexpr TGUID iid = "{1A479441-1BF5-4343-AAC5-F36955807101}"_guid;
  virtual std::string getValue(std::string_view key) = 0;
  virtual void setValue(std::string_view key, std::string_view value) = 0;
  virtual std::string getKey(std::int32_t index) = 0;
  virtual std::int32_t getCount() = 0;
  virtual void clear() = 0;
};

struct IPropertySet : virtual IInterface {
  static constexpr TGUID iid = "{66F5B01E-0554-41DF-B0FF-B7CE0B8143C6}"_guid;
  // The value of the key; empty when the key is absent.
  virtual std::string getValue(std::string_view key) = 0;
  // An empty key does nothing. An empty value removes the key (telling the owner only when it was
  // there); any other value adds or replaces it and tells the owner, also when it was the same.
  virtual void setValue(std::string_view key, std::string_view value) = 0;
  // The key at index, in key order; raises for an index outside 0 .. getCount() - 1.
  virtual std::string getKey(std::int32_t index) = 0;
  virtual std::int32_t getCount() = 0;
  // Every entry as escaped key "=" escaped value CRLF, in key order.
  virtual std::string getText() = 0;
  // Replaces every entry by those of a text in getText's form; tells nobody.
  virtual void setText(std::string_view text) = 0;
  // Removes every entry and tells the owner.
  virtual void clear() = 0;
  // Changes inside a bracket tell the owner once, when the outermost bracket closes.
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
  // A free-standing copy (no owner).
  virtual IPtr<IPropertySet> clone() = 0;
  // The value as a number, read with "." or "," as the decimal point; def when absent or no number.
  virtual long double getFloat(std::string_view key, long double def) = 0;
  // Stores the number in the general form of up to 15 significant digits, with "." always.
  virtual void setFloat(std::string_view key, long double value) = 0;
  // A colour kept as the three numbers key + ".red", ".green", ".blue"; def for any one missing.
  virtual TSingleRGB getColor(std::string_view key, const TSingleRGB& def) = 0;
  virtual void setColor(std::string_view key, const TSingleRGB& color) = 0;
};

struct TPropertyRec {
  std::string propertyKey;
  std::string propertyValue;
  // The bytes and code page the key and value were read with, written again as long as their text
  // stays the same; a text set anew has none and is written as UTF-8.
  std::optional<TRawString> storedKey;
  std::optional<TRawString> storedValue;
};

// The order of keys: ordinal over the texts' UTF-16 code units, the ASCII letters a to z taken as
// upper case; a prefix comes before the longer text.
std::int32_t ComparePropertyKeys(std::string_view a, std::string_view b);
// Whether a key is hidden from stored files.
bool IsHiddenPropertyKey(std::string_view key);

// Counts the changes of what any property set of the process holds (a value set or removed, a set
// read, cleared or given a text): an answer drawn from properties stays right while it stands.
std::uint64_t PropertySetChanges() noexcept;

// The text form: "=" becomes "@EQ;", then CRLF becomes "@BR;"; unescaping undoes it in the
// reverse order. A literal "@EQ;" or "@BR;" is not protected and comes back as "=" or CRLF.
std::string EscapePropertyText(std::string_view text);
std::string UnescapePropertyText(std::string_view text);

class CPropertySet final
    : public Implements<TSafeAggregatedObject, IStreamable, IStreamableEx, INEntityProperties, IPropertySet> {
 public:
  // An empty set aggregated into controller (nullptr for a free-standing set).
  explicit CPropertySet(IInterface* controller);
  // A free-standing set holding the entries, which are in key order.
  explicit CPropertySet(std::vector<TPropertyRec> entries);

  // Stored form: the number of entries written, then each key and value as the version's raw
  // string, in the bytes it was read with while its text is unchanged. Hidden keys are written only
  // in undo snapshots (UndoSnapshotFlag).
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override;

  std::string getValue(std::string_view key) override;
  void setValue(std::string_view key, std::string_view value) override;
  std::string getKey(std::int32_t index) override;
  std::int32_t getCount() override;
  std::string getText() override;
  void setText(std::string_view text) override;
  void clear() override;
  void beginUpdate() override;
  void endUpdate() override;
  IPtr<IPropertySet> clone() override;
  long double getFloat(std::string_view key, long double def) override;
  void setFloat(std::string_view key, long double value) override;
  TSingleRGB getColor(std::string_view key, const TSingleRGB& def) override;
  void setColor(std::string_view key, const TSingleRGB& color) override;

 private:
  // Whether the key is present; index is its place, or the place it belongs at.
  bool findPropertyKey(std::string_view key, std::size_t& index) const;
  // Puts the entry at its ordered place, replacing an entry whose key compares equal.
  void placeEntry(TPropertyRec entry);
  void requestNotification();
  void notify();

  std::vector<TPropertyRec> _properties;
  bool _changed = false;
  TSimpleLock _lock;
};

// The factory name of property sets in the class factory registry.
inline constexpr std::string_view PropertySetFactoryName = "8D3556197C43";

// An empty set aggregated into controller (nullptr for a free-standing set). The result is the
// set's own IInterface, which the controller keeps for as long as it lives; the set's other faces
// count on the controller.
IPtr<IInterface> CreatePropertySet(IInterface* controller);
// The class factory of property sets.
IPtr<IInterface> PropertySetFactory(IInterface* controller);
// Registers it under PropertySetFactoryName; start-up calls it (again does nothing).
void RegisterPropertySetFactory();

}  // namespace quorix
