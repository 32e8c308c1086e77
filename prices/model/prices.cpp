/*
 * Holds the price categories of parts and materials, turns them into grid text and back, and
 * stores each list as a class stream. Cell text passes through a parser to a setter; a new value
 * calls changed on the category, which marks it filled, and the owning list then sets its modified
 * flag and tells the event targets. That flag decides whether an unforced save writes. List and
 * category point at each other, so the list's vector and the category's owner have to change
 * together. The index by ID is dropped whenever positions or IDs change and rebuilt by the next
 * find.
 */
#include "prices/model/prices.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/sys_utils.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"
#include "core/stream/versions.h"

namespace quorix {

float DefaultVATRate = 0;

// ---- Text forms ---------------------------------------------------------------------------------

std::string FormatPrice(float value) {
  if (value == 0) return {};
  return FloatToStrFixed(value, 2, DecimalSeparator());
}

float ParsePrice(std::string_view text, float old) {
  const char separator = DecimalSeparator();
  std::string local(text);
  // A typed point becomes the user's separator first, so with a comma as separator both 12.5 and
  // 12,5 are read as the same price.
  std::replace(local.begin(), local.end(), '.', separator);
  const std::optional<long double> value = TextToFloat(local, separator);
  if (!value) return old;
  const auto single = static_cast<float>(*value);
  // A number too large for a float ends up infinite and gives old, just as unreadable text does.
  return std::isfinite(single) ? single : old;
}

std::string FormatVATRate(float rate) {
  if (rate < 0) return std::string(NoVATText);
  return FloatToStrFixed(rate, 0, DecimalSeparator());
}

float ParseVATRate(std::string_view text, float old) {
  if (text == NoVATText || text == "-") return -1;
  // NaN as the fallback marks unreadable text: it fails both comparisons below, so the result is
  // old, as it is for 120.
  const float rate = ParsePrice(text, NAN);
  return rate >= 0 && rate <= 100 ? rate : old;
}

TMeasure ParseMeasure(std::string_view text, TMeasure def) {
  for (int m = 0; m < MeasureCount; ++m) {
    // The match is exact, TAB included, and the position found is taken as the TMeasure value, so
    // the names have to stay in the order of that enumeration.
    if (MeasureNames[m] == text) return static_cast<TMeasure>(m);
  }
  return def;
}

// ---- VAT codes ----------------------------------------------------------------------------------

namespace {

// The position in this table is the stored code, so reordering it would change the meaning of
// existing files.
constexpr float kVATShortCodes[4] = {-1, 0, 7, 22};
constexpr std::uint8_t kVATFloatCode = 255;
constexpr std::uint8_t kVATWholeBase = 100;

// The form names are stored in: the stream's version, or Version100 without header.
const TVersionClass& NameForm(IClassFiler& filer) {
  if (const Version100* version = AsVersion(filer.getVersionInfo())) return version->getClass();
  return Version100::classInfo;
}

}  // namespace

// The shortest form wins. A rate of 22 becomes byte 3, 20 becomes byte 120, and 18.5 becomes byte
// 255 followed by the float. A rate of 7 is written as byte 2, not 107, because the table is tried
// first.
void WriteVATCode(IClassWriter& writer, float rate) {
  for (std::uint8_t code = 0; code < 4; ++code) {
    if (rate == kVATShortCodes[code]) {
      writer.writeByte(code);
      return;
    }
  }
  if (rate >= 0 && rate <= 100 && rate == std::floor(rate)) {
    writer.writeByte(static_cast<std::uint8_t>(kVATWholeBase + static_cast<int>(rate)));
    return;
  }
  writer.writeByte(kVATFloatCode);
  writer.writeSingle(rate);
}

float ReadVATCode(IClassReader& reader) {
  const std::uint8_t code = reader.readByte();
  // Tested before the whole rates, since 255 is also above kVATWholeBase and would otherwise be
  // taken for the rate 155 and leave the float unread.
  if (code == kVATFloatCode) return reader.readSingle();
  if (code >= kVATWholeBase) return static_cast<float>(code - kVATWholeBase);
  // The remainder keeps the index inside the table for bytes 4 to 99, which WriteVATCode does not
  // produce.
  return kVATShortCodes[code % 4];
}

// ---- Category kinds -----------------------------------------------------------------------------

TPriceCategory* TPriceCategoryClass::createCategory() const {
  // The cast relies on create of each category class making a descendant of TPriceCategory, as the
  // two classes below do.
  return static_cast<TPriceCategory*>(create());
}

namespace {

// The column numbers are shared with getColumnText and setColumnText of TPartCategory: 2 and 3 are
// the price and its rate, 4 and 5 the mounting price and its rate. A column added here needs its
// cases there.
class TPartCategoryClass final : public TPriceCategoryClass {
 public:
  using TPriceCategoryClass::TPriceCategoryClass;
  TStreamable* create() const override { return make<TPartCategory>(); }
  int getColumnCount() const override { return 6; }
  TColumnAlignment getStrAlignment(int column) const override {
    if (column == 0) return TColumnAlignment::caCenter;
    return column == 1 ? TColumnAlignment::caLeft : TColumnAlignment::caRight;
  }
  std::string getStrHeader(int column) const override {
    switch (column) {
      case 1:
        return "Наименование";
      case 2:
        return "Цена с НДС";
      case 3:
      case 5:
        return "НДС";
      case 4:
        return "Сборка";
      default:
        return {};
    }
  }
  // ID, lock, name length, price, short VAT code, mount, short VAT code.
  std::int64_t getMinStoredSize() const override { return 4 + 1 + 4 + 4 + 1 + 4 + 1; }
};

// Here column 2 is the measure, which moves price and rate to 3 and 4; TMaterialCategory uses the
// same numbers.
class TMaterialCategoryClass final : public TPriceCategoryClass {
 public:
  using TPriceCategoryClass::TPriceCategoryClass;
  TStreamable* create() const override { return make<TMaterialCategory>(); }
  int getColumnCount() const override { return 5; }
  TColumnAlignment getStrAlignment(int column) const override {
    if (column == 0) return TColumnAlignment::caCenter;
    return column <= 2 ? TColumnAlignment::caLeft : TColumnAlignment::caRight;
  }
  std::string getStrHeader(int column) const override {
    switch (column) {
      case 1:
        return "Наименование";
      case 2:
        return "Ед.изм.";
      case 3:
        return "Цена с НДС";
      case 4:
        return "НДС";
      default:
        return {};
    }
  }
  // ID, lock, name length, measure, price, short VAT code.
  std::int64_t getMinStoredSize() const override { return 4 + 1 + 4 + 1 + 4 + 1; }
};

// Constant initialization makes both objects ready before any dynamic initializer runs, so
// start-up code elsewhere can already refer to them.
constinit const TPartCategoryClass kPartCategoryClass{"TPartCategory", &TStreamable::classInfo};
constinit const TMaterialCategoryClass kMaterialCategoryClass{"TMaterialCategory", &TStreamable::classInfo};

}  // namespace

const TPriceCategoryClass& TPartCategory::classInfo = kPartCategoryClass;
const TPriceCategoryClass& TMaterialCategory::classInfo = kMaterialCategoryClass;

// ---- TPriceCategory -----------------------------------------------------------------------------

namespace {

// A stored ID or next ID; the largest integer is refused, as the list could number no category after it.
std::int32_t ReadCategoryID(IClassReader& reader) {
  const std::int32_t id = reader.readInteger();
  if (id == std::numeric_limits<std::int32_t>::max()) {
    throw EClassIO("Invalid price category ID " + std::to_string(id) + " in the stream");
  }
  return id;
}

}  // namespace

TPriceCategory::~TPriceCategory() {
  // A category that still has an owner must leave the list here, or the list would keep a pointer
  // to a destroyed object. The list clears the owner before it frees a category itself.
  if (_owner) _owner->removeCategory(this);
}

// Given its current owner, the category moves to the end of the same list.
void TPriceCategory::setOwner(TPriceCategories* owner) {
  if (_owner) _owner->removeCategory(this);
  if (!owner) return;
  owner->insertAt(owner->getCount(), this);
  // Setting the same ID again is done for its effects: nextID rises above it and the arrival is
  // announced. ID 7 in a list whose nextID is 5 makes nextID 8.
  setID(_ID);
}

// An ID that another category already has is accepted; find then gives the one nearer the front of
// the list.
void TPriceCategory::setID(std::int32_t id) {
  _ID = id;
  if (_owner) {
    _owner->forgetIndex();
    if (id >= _owner->_nextID) _owner->_nextID = id + 1;
  }
  changed();
}

void TPriceCategory::setLocked(bool locked) {
  if (_locked == locked) return;
  _locked = locked;
  changed();
}

std::string TPriceCategory::getName() const {
  return ReadUtf8Field(_name);
}

void TPriceCategory::setName(std::string_view name) {
  if (WriteUtf8Field(_name, name)) changed();
}

std::int32_t TPriceCategory::getIndex() const {
  return _owner ? std::max(_owner->indexOf(this), 0) : 0;
}

std::string TPriceCategory::getColumnText(int column) const {
  if (column == 0) return std::string(_locked ? LockedSign : UnlockedSign);
  if (column == 1) return getName();
  return {};
}

void TPriceCategory::setColumnText(int column, std::string_view text) {
  if (column == 1) setName(text);
}

void TPriceCategory::changed() {
  // Set before the owner is told, because categoryChanged marks the list modified only for a
  // category that is not empty.
  _filled = true;
  if (_owner) _owner->categoryChanged(this);
}

void TPriceCategory::toggle(int column) {
  if (column == 0) setLocked(!_locked);
}

// Only a rate that differs moves DefaultVATRate. The read methods assign their fields directly, so
// loading a list leaves the default alone.
void TPriceCategory::storeVATRate(float& field, float rate) {
  if (field == rate) return;
  field = rate;
  DefaultVATRate = rate;
  changed();
}

void TPriceCategory::storeFloat(float& field, float value) {
  if (field == value) return;
  field = value;
  changed();
}

// Fills the fields without telling anyone; the list announces the category and adjusts nextID when
// it appends it.
void TPriceCategory::read(IClassReader& reader) {
  _ID = ReadCategoryID(reader);
  _locked = reader.readByte() != 0;
  _name = NameForm(reader).readRawString(reader);
}

void TPriceCategory::write(IClassWriter& writer) {
  writer.writeInteger(_ID);
  writer.writeByte(_locked ? 1 : 0);
  NameForm(writer).writeRawString(writer, _name);
}

// ---- TPartCategory ------------------------------------------------------------------------------

TPartCategory::TPartCategory() : _priceVAT(DefaultVATRate), _mountVAT(DefaultVATRate) {}

std::string TPartCategory::getColumnText(int column) const {
  switch (column) {
    case 2:
      return FormatPrice(_price);
    case 3:
      return FormatVATRate(_priceVAT);
    case 4:
      return FormatPrice(_mount);
    case 5:
      return FormatVATRate(_mountVAT);
    default:
      return TPriceCategory::getColumnText(column);
  }
}

// The current value goes in as the parser's fallback, so unreadable text comes back as that value,
// the setter finds no difference and no change is announced.
void TPartCategory::setColumnText(int column, std::string_view text) {
  switch (column) {
    case 2:
      setPrice(ParsePrice(text, _price));
      break;
    case 3:
      setPriceVAT(ParseVATRate(text, _priceVAT));
      break;
    case 4:
      setMount(ParsePrice(text, _mount));
      break;
    case 5:
      setMountVAT(ParseVATRate(text, _mountVAT));
      break;
    default:
      TPriceCategory::setColumnText(column, text);
  }
}

// The common fields come first, then those of the kind; write keeps the same order, and neither
// can change without breaking stored files.
void TPartCategory::read(IClassReader& reader) {
  TPriceCategory::read(reader);
  _price = reader.readSingle();
  _priceVAT = ReadVATCode(reader);
  _mount = reader.readSingle();
  _mountVAT = ReadVATCode(reader);
}

void TPartCategory::write(IClassWriter& writer) {
  TPriceCategory::write(writer);
  writer.writeSingle(_price);
  WriteVATCode(writer, _priceVAT);
  writer.writeSingle(_mount);
  WriteVATCode(writer, _mountVAT);
}

// ---- TMaterialCategory --------------------------------------------------------------------------

TMaterialCategory::TMaterialCategory() : _priceVAT(DefaultVATRate) {}

void TMaterialCategory::setMeasure(TMeasure measure) {
  if (_measure == measure) return;
  _measure = measure;
  changed();
}

std::string TMaterialCategory::getColumnText(int column) const {
  switch (column) {
    case 2:
      return std::string(MeasureNames[_measure]);
    case 3:
      return FormatPrice(_price);
    case 4:
      return FormatVATRate(_priceVAT);
    default:
      return TPriceCategory::getColumnText(column);
  }
}

void TMaterialCategory::setColumnText(int column, std::string_view text) {
  switch (column) {
    case 2:
      setMeasure(ParseMeasure(text, _measure));
      break;
    case 3:
      setPrice(ParsePrice(text, _price));
      break;
    case 4:
      setPriceVAT(ParseVATRate(text, _priceVAT));
      break;
    default:
      TPriceCategory::setColumnText(column, text);
  }
}

void TMaterialCategory::read(IClassReader& reader) {
  TPriceCategory::read(reader);
  const std::uint8_t measure = reader.readByte();
  // A byte of 4 or more becomes maCount, since the measure serves as index into the four
  // MeasureNames.
  _measure = measure < MeasureCount ? static_cast<TMeasure>(measure) : maCount;
  _price = reader.readSingle();
  _priceVAT = ReadVATCode(reader);
}

void TMaterialCategory::write(IClassWriter& writer) {
  TPriceCategory::write(writer);
  writer.writeByte(_measure);
  writer.writeSingle(_price);
  WriteVATCode(writer, _priceVAT);
}

// ---- TPriceCategories ---------------------------------------------------------------------------

TPriceCategories::TPriceCategories(const TPriceCategoryClass& categoryClass)
    : _category_class(categoryClass) {}

TPriceCategories::~TPriceCategories() {
  for (TPriceCategory* category : _categories) {
    // With the owner still set, the category's destructor would call removeCategory and erase from
    // the vector this loop is walking.
    category->_owner = nullptr;
    category->free();
  }
}

TPriceCategory* TPriceCategories::getItem(std::int32_t index) const {
  if (index < 0 || index >= getCount()) return nullptr;
  return _categories[static_cast<std::size_t>(index)];
}

// Only places the category and links it to the list. Raising nextID and announcing the change are
// left to the callers. In a list of three, index -5 becomes 0 and 99 becomes 3.
void TPriceCategories::insertAt(std::int32_t index, TPriceCategory* category) {
  index = std::clamp(index, 0, getCount());
  _categories.insert(_categories.begin() + index, category);
  category->_owner = this;
  forgetIndex();
}

TPriceCategory* TPriceCategories::add(std::int32_t index) {
  // The largest ID has no successor to number the category after it.
  if (_nextID == std::numeric_limits<std::int32_t>::max()) throw ERangeError();
  // The smart pointer keeps the category until the list has taken it, so a failing insertion frees
  // it.
  TStreamablePtr<TPriceCategory> category(_category_class.createCategory());
  insertAt(index, category.get());
  // Written straight to the field: setID would call changed and mark the category filled, while a
  // new one has to count as empty and leave the list unmodified until it is edited.
  category->_ID = _nextID++;
  TPriceCategory* added = category.release();
  changed();
  return added;
}

void TPriceCategories::buildIndex() const {
  _denseIndex.clear();
  _index.clear();
  // Ten categories give a limit of 1064: with all IDs from 0 to 1063 the table is used, while a
  // single negative or larger ID sends the whole list to the hash map. This bounds the table's
  // memory.
  const std::int64_t denseLimit = 4 * static_cast<std::int64_t>(_categories.size()) + 1024;
  const bool dense = std::all_of(_categories.begin(), _categories.end(), [&](const TPriceCategory* category) {
    return category->_ID >= 0 && category->_ID < denseLimit;
  });
  // Walking backwards lets the earliest category with an ID overwrite later ones, which makes find
  // return the first.
  for (std::int32_t i = getCount() - 1; i >= 0; --i) {
    const std::int32_t id = _categories[static_cast<std::size_t>(i)]->_ID;
    if (dense) {
      if (static_cast<std::size_t>(id) >= _denseIndex.size())
        _denseIndex.resize(static_cast<std::size_t>(id) + 1, -1);
      _denseIndex[static_cast<std::size_t>(id)] = i;
    } else {
      _index[id] = i;
    }
  }
  _indexValid = true;
}

TPriceCategory* TPriceCategories::find(std::int32_t id) const {
  // idOrNone gives -1 for no category, so it finds nothing even when a category in the list has
  // that ID.
  if (id == -1) return nullptr;
  if (!_indexValid) buildIndex();
  std::int32_t position = -1;
  // buildIndex fills just one of the two forms, so entries in the map mean the map is in use. For
  // an empty list both are empty and the position stays -1.
  if (!_index.empty()) {
    const auto it = _index.find(id);
    if (it != _index.end()) position = it->second;
  } else if (id >= 0 && static_cast<std::size_t>(id) < _denseIndex.size()) {
    // IDs in the gaps of the table hold -1, the same as not found.
    position = _denseIndex[static_cast<std::size_t>(id)];
  }
  return position < 0 ? nullptr : _categories[static_cast<std::size_t>(position)];
}

TPriceCategory* TPriceCategories::findName(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TPriceCategory* category : _categories) {
    if (category->getName() == name) return category;
  }
  return nullptr;
}

std::int32_t TPriceCategories::indexOf(const TPriceCategory* category) const {
  const auto it = std::find(_categories.begin(), _categories.end(), category);
  return it == _categories.end() ? -1 : static_cast<std::int32_t>(it - _categories.begin());
}

void TPriceCategories::sort() {
  // Each name is folded once here instead of in every comparison; the stable sort keeps names that
  // differ only in case in their previous order.
  std::vector<std::pair<std::string, TPriceCategory*>> keyed;
  keyed.reserve(_categories.size());
  for (TPriceCategory* category : _categories)
    keyed.emplace_back(AnsiFoldCase(category->getName()), category);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) _categories[i] = keyed[i].second;
  // IDs stay with their categories, but the index holds positions, and those have moved.
  forgetIndex();
  changed();
}

void TPriceCategories::clear() {
  std::vector<TPriceCategory*> categories;
  // Emptied before the first category is freed, so the list no longer holds pointers to categories
  // being destroyed.
  categories.swap(_categories);
  forgetIndex();
  for (TPriceCategory* category : categories) {
    category->_owner = nullptr;
    category->free();
  }
  changed();
  // Comes after the announcement, so a flag set by a listener meanwhile is dropped too.
  _modified = false;
}

void TPriceCategories::removeCategory(TPriceCategory* category) {
  const std::int32_t index = indexOf(category);
  if (index < 0) return;
  _categories.erase(_categories.begin() + index);
  forgetIndex();
  // Taking out a category that was added but never filled leaves the modified flag as it was.
  if (!category->getEmpty()) _modified = true;
  category->_owner = nullptr;
  changed();
}

void TPriceCategories::categoryChanged(TPriceCategory* category) {
  // A category that is not in the list, such as one already taken out, neither marks the list nor
  // causes an announcement.
  if (indexOf(category) < 0) return;
  if (!category->getEmpty()) _modified = true;
  changed();
}

// Only announces; setting the modified flag is up to the callers.
void TPriceCategories::changed() {
  for (const IPtr<IPriceCategoriesEvents>& target : EventTargets<IPriceCategoriesEvents>(this)) {
    target->priceCategoriesChanged(*this);
  }
}

void TPriceCategories::swap(TPriceCategories& other) {
  // There is one class object per kind, so comparing addresses tells whether both lists hold the
  // same kind.
  if (&other._category_class != &_category_class) throw EInvalidCast();
  _categories.swap(other._categories);
  for (TPriceCategory* category : _categories) category->_owner = this;
  for (TPriceCategory* category : other._categories) category->_owner = &other;
  std::swap(_nextID, other._nextID);
  std::swap(_modified, other._modified);
  forgetIndex();
  other.forgetIndex();
  // Announced only now, when owners, nextID and flags of both lists are in place, as a listener
  // may read either of them.
  changed();
  other.changed();
}

void TPriceCategories::appendLoaded(TPriceCategory* category) {
  insertAt(getCount(), category);
  category->_filled = true;
  // Raises a nextID that the file stored too low: with 3 stored and a category of ID 9, it becomes
  // 10. It also announces and marks the list modified, which loadFromStream undoes at its end.
  category->setID(category->_ID);
}

void TPriceCategories::loadFromStream(TStream& stream, bool withHeader) {
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, PriceSignature);
  // Read before clear, so a header that is refused leaves the present categories alone.
  if (withHeader) reader->readHeader();
  clear();
  // The least size is 19 bytes for a part category and 15 for a material one, counting an empty
  // name and one-byte VAT codes.
  const std::int32_t count = reader->readCount(_category_class.getMinStoredSize());
  _nextID = ReadCategoryID(*reader);
  for (std::int32_t i = 0; i < count; ++i) {
    // Each category is read before it joins the list, so one that fails halfway is freed and never
    // appears in it.
    TStreamablePtr<TPriceCategory> category(_category_class.createCategory());
    category->read(*reader);
    appendLoaded(category.release());
  }
  _modified = false;
}

void TPriceCategories::saveToStream(TStream& stream) {
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, FileWriteVersion, PriceSignature);
  // Older forms have no header and begin with the count; loadFromFile reads those on its second
  // attempt.
  if (FileWriteVersion->inheritsFrom(Version500::classInfo)) writer->writeHeader();
  writer->writeInteger(getCount());
  writer->writeInteger(_nextID);
  for (TPriceCategory* category : _categories) category->write(*writer);
}

void TPriceCategories::loadFromFile(const std::string& fileName) {
  std::error_code error;
  // An error while looking for the file counts as a missing file.
  if (!std::filesystem::exists(fileName, error)) {
    clear();
    return;
  }
  // Each attempt opens the file anew, so the second one starts at the first byte again. The
  // exception has to keep its type on the way through RaiseInFile, because the handler below waits
  // for EWrongSignature.
  const auto attempt = [&](bool withHeader) {
    try {
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(fileName, TStreamKind::skPrices);
      loadFromStream(*stream, withHeader);
    } catch (...) {
      RaiseInFile(fileName);
    }
  };
  // The outer block also catches what the second attempt throws, which a handler beside the inner
  // one would not.
  try {
    try {
      attempt(true);
    } catch (const EWrongSignature&) {
      // Files written before the header existed start with the count.
      attempt(false);
    }
  } catch (...) {
    LogException(std::current_exception(), nullptr);
    // Drops the categories read before the failure. The modified flag is then false, so an
    // unforced save does not write over the damaged file until the list is changed.
    clear();
  }
}

bool TPriceCategories::saveToFile(const std::string& fileName, bool force) {
  // Nothing to write counts as success.
  if (!force && !_modified) return true;
  try {
    // The whole list is written to memory first, so a failing write never starts on the file.
    TMemoryStream bytes;
    saveToStream(bytes);
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // A bare file name has no folder to create.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    const std::unique_ptr<TStream> stream =
        CStreamFactory::create_stream(fileName, TStreamKind::skPrices, true);
    stream->writeBuffer(bytes.getBytes().data(), bytes.getSize());
    FinishStream(*stream);
    // Cleared only once the stream is finished, so after a failure the next unforced save tries
    // again.
    _modified = false;
    return true;
  } catch (...) {
    LogException(std::current_exception(), nullptr);
    return false;
  }
}

// ---- The two lists ------------------------------------------------------------------------------

namespace {

// Lists come from make and are given back through free, where the pointer's default deleter would
// use delete.
struct TListFree {
  void operator()(TPriceCategories* list) const noexcept { list->free(); }
};

// Makes the list on the first call and gives the same one afterwards; the holder belongs to the
// calling getter, which keeps the two lists apart.
TPriceCategories& MakeList(std::unique_ptr<TPriceCategories, TListFree>& holder,
                           const TPriceCategoryClass& cls) {
  if (!holder) holder.reset(make<TPriceCategories>(cls));
  return *holder;
}

}  // namespace

// The list starts empty and is not saved when it is freed at program end, so loading and saving
// are up to the callers.
TPriceCategories& GetPartCategories() {
  static std::unique_ptr<TPriceCategories, TListFree> list;
  return MakeList(list, TPartCategory::classInfo);
}

TPriceCategories& GetMaterialCategories() {
  static std::unique_ptr<TPriceCategories, TListFree> list;
  return MakeList(list, TMaterialCategory::classInfo);
}

}  // namespace quorix
