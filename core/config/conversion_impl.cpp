/*
 * Turns typed lengths into metres and metres into display text. TScanner cuts the text into
 * tokens, TParser evaluates them by recursive descent and converts each quantity through a unit,
 * and ParsedOrDefault filters the result for parseValue and parseWithUnits. CFormatSettings
 * combines a number style with optional units and notifies its event targets after a setter runs.
 * Units and styles are found by name in the lists of the process-wide manager, which fills them in
 * its constructor and makes its default settings only once it can be reached through
 * GetConversionManager.
 */
#include "core/config/conversion_impl.h"

#include <cmath>
#include <optional>

#include "core/base/events.h"
#include "core/base/sys_utils.h"
#include "core/config/conversion_units.h"

namespace quorix {

// ---------------------------------------------------------------------------------------------
// The typed-number parser

namespace {

// illegalNumber stands for digits that match the number pattern but convert to no value. No
// grammar rule accepts it, so it ends in ESyntax wherever it appears.
enum class TToken { number, illegalNumber, unitWord, character, end };

// Splits the text into numbers, unit words and single characters; blanks between them go.
class TScanner {
 public:
  explicit TScanner(std::string_view text) : _text(text) {
    // Input ends at a character 0; carriage returns are not seen at all.
    if (const std::size_t nul = _text.find('\0'); nul != std::string::npos) _text.erase(nul);
    // This happens before any scanning, so digits on both sides of a carriage return join into one
    // number.
    std::erase(_text, '\r');
    // The first token is read here, so the parser can look at token() at once and stays one token
    // ahead from then on.
    next();
  }

  TToken token() const noexcept { return _token; }
  char character() const noexcept { return _character; }
  long double number() const noexcept { return _number; }
  const std::string& word() const noexcept { return _word; }
  bool is(char c) const noexcept { return _token == TToken::character && _character == c; }

  // Only the space character is skipped. A tab becomes a character token, which the grammar
  // rejects. At the end of the text, further calls keep giving end.
  void next() {
    while (_pos < _text.size() && _text[_pos] == ' ') ++_pos;
    if (_pos >= _text.size()) {
      _token = TToken::end;
      return;
    }
    const char c = _text[_pos];
    if (IsDigit(c)) {
      scanNumber();
    } else if (IsUnitChar(c)) {
      const std::size_t start = _pos;
      while (_pos < _text.size() && IsUnitChar(_text[_pos])) ++_pos;
      // A unit word's text holds at most 255 characters.
      _word = _text.substr(start, std::min<std::size_t>(_pos - start, 255));
      _token = TToken::unitWord;
    } else {
      _character = c;
      ++_pos;
      _token = TToken::character;
    }
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  // Bytes of UTF-8 sequences belong to unit words too, so that the Cyrillic captions shown after
  // lengths ("1,5 м") read back.
  static bool IsUnitChar(char c) {
    // Where char is signed, bytes from 0x80 up are negative, so the comparison needs the unsigned
    // cast.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '"' || c == '\'' ||
           static_cast<unsigned char>(c) >= 0x80;
  }

  // Looks ahead without moving _pos; a position at or past the end gives 0.
  std::size_t digitsAt(std::size_t pos) const {
    std::size_t n = 0;
    while (pos + n < _text.size() && IsDigit(_text[pos + n])) ++n;
    return n;
  }

  // digits [("." | ",") digits] [("e" | "E") [sign] digits], the longest that matches.
  void scanNumber() {
    // Each optional part is consumed only when digits follow it; otherwise _pos stays in front of
    // it. "2em" thus gives 2 and the word "em", while "5." gives 5 and a lone point, which is a
    // syntax error.
    const std::size_t start = _pos;
    _pos += digitsAt(_pos);
    if (_pos < _text.size() && (_text[_pos] == '.' || _text[_pos] == ',') && digitsAt(_pos + 1) > 0) {
      _pos += 1 + digitsAt(_pos + 1);
    }
    if (_pos < _text.size() && (_text[_pos] == 'e' || _text[_pos] == 'E')) {
      std::size_t at = _pos + 1;
      if (at < _text.size() && (_text[at] == '+' || _text[at] == '-')) ++at;
      if (const std::size_t n = digitsAt(at); n > 0) _pos = at + n;
    }
    const std::optional<long double> value = StoredTextToFloat(_text.substr(start, _pos - start));
    _token = value ? TToken::number : TToken::illegalNumber;
    _number = value.value_or(0);
  }

  std::string _text;
  std::size_t _pos = 0;
  TToken _token = TToken::end;
  char _character = 0;
  long double _number = 0;
  std::string _word;
};

// Thrown from any depth of the descent; CConversionParser::parse catches it and returns false.
struct ESyntax {};

// Recursive descent over the grammar
//   text       := { quantity }
//   quantity   := expression unit-word | expression (the last quantity only)
//   expression := term { ("+" | "-") term }
//   term       := operand { ("*" | "/") operand }
//   operand    := "-" operand | primary [ expression ]   (an expression that starts with a
//                                                        number or "(" is added to the primary)
//   primary    := number | "(" expression ")"
class TParser {
 public:
  TParser(std::string_view text, IFormatUnits* units) : _scan(text), _units(units) {}

  // For "5 ft 3 in" the first pass stops at "ft" and adds 1.524, the second adds 0.0762, giving
  // 1.6002 metres. The loop must end, because expression either consumes a token or throws.
  long double text() {
    long double sum = 0;
    while (_scan.token() != TToken::end) {
      const long double value = expression();
      if (_scan.token() == TToken::unitWord) {
        sum += quantity(_scan.word(), value);
        _scan.next();
      } else if (_scan.token() == TToken::end) {
        sum += quantity(std::string(), value);
      } else {
        throw ESyntax();
      }
    }
    return sum;
  }

 private:
  // Nesting deeper than anyone types is refused rather than allowed to exhaust the stack.
  static constexpr int kMaxDepth = 256;

  struct TNesting {
    explicit TNesting(int& depth) : _depth(depth) {
      // A throw here skips the destructor and leaves _depth one too high. That does no harm, since
      // nothing inside the parser catches ESyntax and the parser is abandoned.
      if (++_depth > kMaxDepth) throw ESyntax();
    }
    ~TNesting() { --_depth; }
    int& _depth;
  };

  long double expression() {
    long double value = term();
    // The loop makes operators of equal rank group from the left: "10-3-2" is 5. The loop in term
    // does the same, so "8/4/2" is 1.
    while (_scan.is('+') || _scan.is('-')) {
      const bool plus = _scan.is('+');
      _scan.next();
      const long double right = term();
      value = plus ? value + right : value - right;
    }
    return value;
  }

  long double term() {
    long double value = operand();
    while (_scan.is('*') || _scan.is('/')) {
      const bool times = _scan.is('*');
      _scan.next();
      const long double right = operand();
      // A zero divisor raises nothing with IEEE arithmetic; it yields an infinity or not-a-number
      // that ParsedOrDefault later turns into the default.
      value = times ? value * right : value / right;
    }
    return value;
  }

  // Every nesting (parentheses, negation, a mixed number) passes here.
  long double operand() {
    const TNesting nesting(_depth);
    if (_scan.is('-')) {
      _scan.next();
      // The minus covers the whole mixed number after it, so "-3 1/2" is -3.5 and not -2.5.
      return -operand();
    }
    const long double value = primary();
    // What follows is read as a full expression, not a single number, which lets "3 1/2" be 3 +
    // 0.5. It also takes in later operators: "2 3*4" is 14, and "6/2 1" is 6/(2+1), or 2.
    if (_scan.token() == TToken::number || _scan.is('(')) return value + expression();
    return value;
  }

  long double primary() {
    if (_scan.token() == TToken::number) {
      const long double value = _scan.number();
      _scan.next();
      return value;
    }
    if (!_scan.is('(')) throw ESyntax();
    _scan.next();
    const long double value = expression();
    if (!_scan.is(')')) throw ESyntax();
    _scan.next();
    return value;
  }

  // The quantity in metres: in the units it names (by name, or by the caption lengths are shown
  // with), else in the parser's own.
  long double quantity(const std::string& word, long double value) {
    // Without units a typed unit word is accepted but has no effect: "5 mm" gives 5.
    if (!_units) return value;
    IPtr<IFormatUnits> units;
    if (const std::string_view name = Trim(word); !name.empty()) {
      const IPtr<INamedObjectList<IFormatUnits>> list = GetConversionManager()->getUnitList();
      // Names are tried before captions, so "mm" matches at once and "мм" is found by the loop,
      // which stops at the first hit. An unknown word is no error; it falls through to the
      // parser's own units.
      units = list->findByName(name);
      for (std::int32_t i = 0, n = list->getCount(); !units && i < n; ++i) {
        if (AnsiSameText(list->getItem(i)->getCaption(), name)) units = list->getItem(i);
      }
    }
    // Exponent 1, because typed text is taken as a length. With millimetres as the parser's units,
    // a bare "12" gives 0.012.
    return (units ? units : _units)->toInternal(1, value);
  }

  TScanner _scan;
  IFormatUnits* _units;
  int _depth = 0;
};

}  // namespace

bool CConversionParser::parse(std::string_view text, long double& value) {
  try {
    // The assignment happens only after text() has returned, so a syntax error leaves the caller's
    // value as it was.
    value = TParser(text, _units.get()).text();
    return true;
  } catch (const ESyntax&) {
    return false;
  }
}

namespace {

// A parsed value that is infinite or not a number (a division by zero, or beyond the range of the
// doubles it is used as) is no value.
long double ParsedOrDefault(IFormatUnits* units, const std::string& text, long double def) {
  long double value = 0;
  // The test is made on the value as a double, so a number that only a wider long double can hold
  // also gives def. Text made only of blanks parses to 0 and returns 0, not def.
  if (!CConversionParser(units).parse(text, value) || !std::isfinite(static_cast<double>(value))) return def;
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Format settings

namespace {

// The names become the last part of the stored keys, so renaming one cuts it off from entries
// already saved. visitProperties reads and sets the properties in this order.
constexpr TPropertyInfo kFormatSettingsProperties[] = {
    PublishedProperty<&CFormatSettings::getStyleName, &CFormatSettings::setStyleName>("style"),
    PublishedProperty<&CFormatSettings::getUnitsName, &CFormatSettings::setUnitsName>("units"),
    PublishedProperty<&CFormatSettings::getShowUnits, &CFormatSettings::setShowUnits>("showUnits"),
    PublishedProperty<&CFormatSettings::getTruncate, &CFormatSettings::setTruncate>("truncate"),
    PublishedProperty<&CFormatSettings::getUpround, &CFormatSettings::setUpround>("upround"),
    PublishedProperty<&CFormatSettings::getPrecision, &CFormatSettings::setPrecision>("precision"),
};

}  // namespace

std::span<const TPropertyInfo> CFormatSettings::getPublishedProperties() const {
  return kFormatSettingsProperties;
}

std::string CFormatSettings::getStyleName() {
  return _style ? _style->getName() : std::string();
}

std::string CFormatSettings::getUnitsName() {
  return _units ? _units->getName() : std::string();
}

void CFormatSettings::setStyleName(const std::string& name) {
  // Asks the process-wide manager, so this must not run while that manager is still being
  // constructed. The same holds for setUnitsName.
  if (const IPtr<IFormatStyle> style = GetConversionManager()->getStyleList()->findByName(name)) {
    setStyle(style.get());
  }
}

void CFormatSettings::setUnitsName(const std::string& name) {
  if (const IPtr<IFormatUnits> units = GetConversionManager()->getUnitList()->findByName(name)) {
    setUnits(units.get());
  }
}

void CFormatSettings::setStyle(IFormatStyle* style) {
  // Assigned before notify, so a target that queries the settings from its handler sees the new
  // style. The notification goes out even if the style is the same; the other setters work alike.
  _style = style;
  notify();
}

void CFormatSettings::setUnits(IFormatUnits* units) {
  _units = units;
  notify();
}

void CFormatSettings::setPrecision(std::int32_t precision) {
  _precision = precision;
  notify();
}

void CFormatSettings::setFlags(TFormatFlags flags) {
  _flags = flags;
  notify();
}

void CFormatSettings::setFlag(TFormatFlag flag, bool on) {
  // Goes through setFlags, so one switch causes one notification. The bit operations promote to
  // int, hence the cast: flags 7 with ffTruncate switched off become 5.
  setFlags(static_cast<TFormatFlags>(on ? (_flags | flag) : (_flags & ~flag)));
}

void CFormatSettings::notify() {
  for (const IPtr<IFormatSettingsEvents>& target : EventTargets<IFormatSettingsEvents>(this)) {
    target->formatSettingsChanged(this);
  }
}

IFormatStyle& CFormatSettings::style() {
  // Settings from createSettings start without a style, so rounding or formatting with them raises
  // this until one is set.
  if (!_style) throw Exception("The format settings \"" + _name + "\" have no number style");
  return *_style;
}

long double CFormatSettings::roundValue(bool page) {
  const long double step = style().roundValue(page, _precision);
  // The style's step is in display units. With millimetres and the decimal style at precision 1,
  // 0.1 becomes 0.0001 metres.
  return _units ? _units->toInternal(1, step) : step;
}

std::string CFormatSettings::formatValue(TFormatExponent exponent, long double value) {
  // Fetched first, so missing style is reported even for a value that would only show as
  // InvalidValueText.
  IFormatStyle& format = style();
  if (!std::isfinite(value)) return InvalidValueText;
  if (_units) {
    try {
      // A finite value can still overflow when divided by a small factor raised to the exponent;
      // toDisplay then raises, and the text is the same as for an infinite input. Normally 0.0125
      // metres in millimetres becomes 12.5.
      value = _units->toDisplay(exponent, value);
    } catch (const EZeroDivide&) {
      return InvalidValueText;
    }
  }
  std::string text = format.formatValue(_flags, _precision, value);
  if (_units && (_flags & ffUnits)) text += _units->getUnitText(exponent);
  return text;
}

long double CFormatSettings::parseValue(const std::string& text, long double def) {
  return ParsedOrDefault(_units.get(), text, def);
}

// ---------------------------------------------------------------------------------------------
// The conversion manager

CConversionManager::CConversionManager()
    : _units(make<CNamedObjectList<IFormatUnits>>()),
      _styles(make<CNamedObjectList<IFormatStyle>>()),
      _settings(make<CNamedObjectList<IFormatSettings>>()) {
  RegisterUnits();
  RegisterStyles();
}

void CConversionManager::RegisterUnits() {
  for (const TUnitsRec& row : UnitTable) _units->add(make<CUnits>(row));
}

void CConversionManager::RegisterStyles() {
  _styles->add(make<CDecimal>());
  _styles->add(make<CFractional>());
}

void CConversionManager::createDefaultSettings() {
  // Made directly, since createSettings would append it to the settings list.
  _defaultSettings = make<CFormatSettings>(std::string(), std::string());
  _defaultSettings->setUnitsName("mm");
  _defaultSettings->setStyleName("decimal");
}

IPtr<IFormatSettings> CConversionManager::createSettings(const std::string& name,
                                                         const std::string& caption) {
  const IPtr<IFormatSettings> settings = make<CFormatSettings>(name, caption);
  _settings->add(settings);
  return settings;
}

long double CConversionManager::parseWithUnits(const std::string& text, const std::string& unitName,
                                               long double def) {
  // The temporary pointer lives until the whole expression ends, so the units stay alive during
  // the parse. An unknown name gives null, and the numbers are then taken unconverted.
  return ParsedOrDefault(_units->findByName(unitName).get(), text, def);
}

IPtr<IConversionManager> GetConversionManager() {
  static IPtr<CConversionManager> manager;
  if (!manager) {
    // The static is assigned before createDefaultSettings, because setUnitsName and setStyleName
    // call back into this function. Run from the constructor, they would find it still null and
    // start another manager, without end.
    manager = make<CConversionManager>();
    manager->createDefaultSettings();
  }
  return manager;
}

}  // namespace quorix
