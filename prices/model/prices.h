// Price categories: the named prices that parts and materials point at by ID. Two process-wide
// lists exist, one of part categories (a piece price and a mounting price, each with its VAT rate)
// and one of material categories (a price per unit of measure). Each list is stored in a file of
// its own, a class stream with the signature "PSTP":
//
//   header (from Version500 on): "PSTP" and the version object
//   int32 count, int32 nextID
//   per category: int32 ID, byte locked, the name as a raw string of the stream's version, then
//     parts:     float32 price, VAT code, float32 mount, VAT code
//     materials: byte measure, float32 price, VAT code
//   VAT code: byte 0..3 for -1, 0, 7, 22; 100 + n for a whole n in 0..100; 255 and a float32.
//
// A file without header is read in the form of Version100.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/code_page.h"
#include "core/base/interfaces.h"
#include "core/base/measure.h"
#include "core/stream/class_io.h"

namespace quorix {

// The stored byte values are the order of the enumeration.
enum TPriceType : std::uint8_t { ptMaterial, ptPart, ptMount, ptNone };

inline constexpr int MeasureCount = 4;
// The unit texts; the TAB in front of "шт" is part of the text.
inline constexpr std::string_view MeasureNames[MeasureCount] = {"\tшт", "мп", "м2", "м3"};
// The lock column: a multiplication sign for a locked category, a blank for an unlocked one.
inline constexpr std::string_view LockedSign = "×";
inline constexpr std::string_view UnlockedSign = " ";
// The text of a VAT rate of none (-1).
inline constexpr std::string_view NoVATText = "н/д";

// The rate new categories start with; the VAT setters move it to the rate last entered. Bound to
// the setting default.VAT of section general.
extern float DefaultVATRate;

// "%0.2f" with the decimal separator of the user; 0 gives an empty text.
std::string FormatPrice(float value);
// A price typed or stored with a point or the user's separator; unreadable text gives old.
float ParsePrice(std::string_view text, float old);
// A whole number of percent; a negative rate is "н/д".
std::string FormatVATRate(float rate);
// "н/д" and "-" give -1; otherwise a rate from 0 to 100, else old.
float ParseVATRate(std::string_view text, float old);
// The measure whose MeasureNames text equals the text, else def.
TMeasure ParseMeasure(std::string_view text, TMeasure def);

enum class TColumnAlignment { caLeft, caRight, caCenter };

class TPriceCategory;
class TPriceCategories;

// The class reference of a category kind, with its virtual constructor and the grid's columns.
class TPriceCategoryClass : public TStreamableClass {
 public:
  using TStreamableClass::TStreamableClass;

  TPriceCategory* createCategory() const;
  // The columns the editor grid shows: the lock sign, the name, then the kind's fields.
  virtual int getColumnCount() const = 0;
  virtual TColumnAlignment getStrAlignment(int column) const = 0;
  virtual std::string getStrHeader(int column) const = 0;
  // The fewest bytes one category of the kind takes in a "PSTP" file.
  virtual std::int64_t getMinStoredSize() const = 0;
};

// A category: an ID, a lock, a name and the prices of its kind. It belongs to at most one list.
class TPriceCategory : public TStreamable {
 public:
  using TMeta = TPriceCategoryClass;

  // Leaves its list first.
  ~TPriceCategory() override;

  virtual const TPriceCategoryClass& getCategoryClass() const = 0;

  TPriceCategories* getOwner() const noexcept { return _owner; }
  // Leaves the old list, goes to the end of the new one (none: stays alone) and applies its ID there.
  void setOwner(TPriceCategories* owner);
  std::int32_t getID() const noexcept { return _ID; }
  // Raises the owner's nextID above the ID.
  void setID(std::int32_t id);
  bool getLocked() const noexcept { return _locked; }
  void setLocked(bool locked);
  std::string getName() const;
  const TRawString& getRawName() const noexcept { return _name; }
  void setName(std::string_view name);
  // The position in the owner's list; 0 without owner.
  std::int32_t getIndex() const;
  // True until the category is first changed.
  bool getEmpty() const noexcept { return !_filled; }

  // The grid's cells; getCellText shows what getColumnText gives.
  virtual std::string getCellText(int column) const { return getColumnText(column); }
  virtual bool isEditable(int column) const { return column > 0; }
  virtual std::string getColumnText(int column) const;
  // Unreadable text leaves the value as it is.
  virtual void setColumnText(int column, std::string_view text);
  // Marks the category filled and tells the owner.
  virtual void changed();
  // Column 0 flips the lock.
  void toggle(int column);

  static std::int32_t idOrNone(const TPriceCategory* category) { return category ? category->_ID : -1; }
  static std::string nameOrDefault(const TPriceCategory* category, std::string_view def) {
    return category ? category->getName() : std::string(def);
  }

  // The stored fields of one category, in the raw-string form of the stream's version (Version100
  // for a stream without header).
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 protected:
  TPriceCategory() = default;

  // Stores a VAT rate; a new one also becomes DefaultVATRate.
  void storeVATRate(float& field, float rate);
  void storeFloat(float& field, float value);

 private:
  friend class TPriceCategories;

  TPriceCategories* _owner = nullptr;
  std::int32_t _ID = -1;
  bool _locked = false;
  TRawString _name = TRawString::utf8("");
  bool _filled = false;
};

class TPartCategory : public TPriceCategory {
 public:
  using TMeta = TPriceCategoryClass;
  static const TPriceCategoryClass& classInfo;

  TPartCategory();

  const TStreamableClass& getClass() const override { return classInfo; }
  const TPriceCategoryClass& getCategoryClass() const override { return classInfo; }

  float getPrice() const noexcept { return _price; }
  void setPrice(float value) { storeFloat(_price, value); }
  float getPriceVAT() const noexcept { return _priceVAT; }
  void setPriceVAT(float rate) { storeVATRate(_priceVAT, rate); }
  float getMount() const noexcept { return _mount; }
  void setMount(float value) { storeFloat(_mount, value); }
  float getMountVAT() const noexcept { return _mountVAT; }
  void setMountVAT(float rate) { storeVATRate(_mountVAT, rate); }

  std::string getColumnText(int column) const override;
  void setColumnText(int column, std::string_view text) override;
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 private:
  float _price = 0;
  float _priceVAT;
  float _mount = 0;
  float _mountVAT;
};

class TMaterialCategory : public TPriceCategory {
 public:
  using TMeta = TPriceCategoryClass;
  static const TPriceCategoryClass& classInfo;

  TMaterialCategory();

  const TStreamableClass& getClass() const override { return classInfo; }
  const TPriceCategoryClass& getCategoryClass() const override { return classInfo; }

  TMeasure getMeasure() const noexcept { return _measure; }
  void setMeasure(TMeasure measure);
  float getPrice() const noexcept { return _price; }
  void setPrice(float value) { storeFloat(_price, value); }
  float getPriceVAT() const noexcept { return _priceVAT; }
  void setPriceVAT(float rate) { storeVATRate(_priceVAT, rate); }

  std::string getColumnText(int column) const override;
  void setColumnText(int column, std::string_view text) override;
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 private:
  TMeasure _measure = maCount;
  float _price = 0;
  float _priceVAT;
};

// Told whenever a list of price categories changes.
struct IPriceCategoriesEvents : virtual IInterface {
  static constexpr TGUID iid = "{DA769874-89D1-456D-85FF-5BD5CED4F437}"_guid;
  virtual void priceCategoriesChanged(TPriceCategories& categories) = 0;
};

// An ordered list of categories of one kind; it owns them.
class TPriceCategories : public TStreamable {
 public:
  explicit TPriceCategories(const TPriceCategoryClass& categoryClass);
  // Frees the categories without telling anyone.
  ~TPriceCategories() override;

  const TPriceCategoryClass& getPriceCategoryClass() const noexcept { return _category_class; }
  std::int32_t getCount() const noexcept { return static_cast<std::int32_t>(_categories.size()); }
  TPriceCategory* getItem(std::int32_t index) const;
  TPriceCategory* getLast() const { return _categories.empty() ? nullptr : _categories.back(); }
  std::int32_t getNextID() const noexcept { return _nextID; }
  void setNextID(std::int32_t id) noexcept { _nextID = id; }
  bool getModified() const noexcept { return _modified; }
  void setModified(bool modified) noexcept { _modified = modified; }

  // A new, empty category of the list's kind at index (clamped to the list), with the next ID;
  // ERangeError when the next ID is the largest integer.
  TPriceCategory* add(std::int32_t index);
  // The first category with the ID; none for -1 or an absent ID.
  TPriceCategory* find(std::int32_t id) const;
  // The first category named exactly so; none for an empty text.
  TPriceCategory* findName(std::string_view name) const;
  std::int32_t indexOf(const TPriceCategory* category) const;
  // By name, ignoring case.
  void sort();
  // Frees every category; nextID stays, modified is cleared.
  void clear();
  // Takes the category out of the list; the caller owns it then.
  void removeCategory(TPriceCategory* category);
  void categoryChanged(TPriceCategory* category);
  // Tells the targets of IPriceCategoriesEvents.
  virtual void changed();
  // Takes the categories, nextID and the modified flag of the other list of the same kind, which
  // gets this list's.
  void swap(TPriceCategories& other);

  // A missing file clears the list; a damaged one leaves it empty and is logged.
  void loadFromFile(const std::string& fileName);
  // Only when forced or modified. A failure is logged and answered false; modified then stays.
  bool saveToFile(const std::string& fileName, bool force);
  void loadFromStream(TStream& stream, bool withHeader);
  void saveToStream(TStream& stream);

 private:
  void insertAt(std::int32_t index, TPriceCategory* category);
  void appendLoaded(TPriceCategory* category);
  void forgetIndex() noexcept { _indexValid = false; }

  const TPriceCategoryClass& _category_class;
  std::vector<TPriceCategory*> _categories;
  std::int32_t _nextID = 0;
  bool _modified = false;
  void buildIndex() const;

  // ID to the position of the first category with it, rebuilt after a change: a table by ID while
  // the IDs are few and small, as they are when the list numbers them, else a hash map.
  mutable std::vector<std::int32_t> _denseIndex;
  mutable std::unordered_map<std::int32_t, std::int32_t> _index;
  mutable bool _indexValid = false;

  friend class TPriceCategory;
};

// The two process-wide lists, made on first use and freed when the program ends.
TPriceCategories& GetPartCategories();
TPriceCategories& GetMaterialCategories();

// The VAT code of the "PSTP" file.
void WriteVATCode(IClassWriter& writer, float rate);
float ReadVATCode(IClassReader& reader);

}  // namespace quorix
