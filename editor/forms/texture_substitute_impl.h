// What the texture cache asks when a material file is missing: the user names a substitute in a
// dialog, and the answers are remembered until the cache installs the substitute again (one file
// open, one library update), so that each missing name is asked once.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "scene/materials/renderer_textures.h"
#include "ui/forms/vcl_forms_multimonitor.h"

class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;

namespace quorix {

inline constexpr const char* kTextureSubstituteCaption = "Материал не найден";
inline constexpr const char* kLeakLabel = "&Материал";
inline constexpr const char* kAliasLabel = "&Заменитель";
inline constexpr const char* kLeakColumn = "материал";
inline constexpr const char* kAliasColumn = "Заменитель";
inline constexpr const char* kReplaceButton = "&Заменить";
inline constexpr const char* kReplaceAllButton = "Заменить всё";
inline constexpr const char* kSkipButton = "&Пропустить";
inline constexpr const char* kSkipAllButton = "Пропустить всё";

// The dialog's results: the modal results of the four buttons.
enum TSubstituteResult : int { srReplace = 1, srSkip = 2, srReplaceAll = 6, srSkipAll = 7 };

class TTextureSubstituteForm : public TMultiMonitorForm {
 public:
  TTextureSubstituteForm();

  std::string getLeakName() const;
  void setLeakName(const std::string& name);
  std::string getAliasName() const;
  void setAliasName(const std::string& name);
  // min(count) rows of (material, substitute).
  void fillAliasList(const std::vector<std::string>& materials, const std::vector<std::string>& substitutes);

  QComboBox* aliasComboBox() const { return AliasComboBox; }
  QTreeWidget* aliasListView() const { return AliasListView; }
  QToolButton* browseButton() const { return BrowseMaterials; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A replace button keeps the substitute typed for the rest of the run.
  void finishWith(int result);
  void browse();

  QLineEdit* LeakEdit;
  QComboBox* AliasComboBox;
  QToolButton* BrowseMaterials;
  QTreeWidget* AliasListView;
};

TTextureSubstituteForm* GetTextureSubstituteForm();

// The question the substitute puts: the missing name and the substitutions made so far in; the
// result and the substitute named out.
using TSubstituteAsk = std::function<int(const std::string& leak, const std::vector<std::string>& leaks,
                                         const std::vector<std::string>& aliases, std::string& alias)>;

// The dialog as the question: TTextureSubstituteForm run modally.
int AskTextureSubstitute(const std::string& leak, const std::vector<std::string>& leaks,
                         const std::vector<std::string>& aliases, std::string& alias);

class CTextureSubstitute final : public Implements<TSafeInterfacedObject, ITextureSubstitute> {
 public:
  explicit CTextureSubstitute(TSubstituteAsk ask = AskTextureSubstitute);

  bool substitute(std::string& name) override;
  void resetChoices() override;

 private:
  // The position of name in the sorted list (names compared as file names), and whether it is there.
  static std::pair<std::size_t, bool> find(const std::vector<std::string>& list, const std::string& name);

  TSubstituteAsk _ask;
  bool _all = false;
  std::string _allName;
  std::vector<std::string> _leaks;
  std::vector<std::string> _skips;
  std::vector<std::string> _aliases;
  bool _busy = false;
  bool _skip = false;
};

// Interactive: a new CTextureSubstitute; else none.
IPtr<ITextureSubstitute> MakeTextureSubstitute(bool interactive);

}  // namespace quorix
