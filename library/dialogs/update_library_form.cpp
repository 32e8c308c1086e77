/*
 * Rewrites a folder of library files in a chosen file version, driven by a modal dialog. Once the
 * dialog closes with OK, the program-wide write version and texture substitute are swapped, the
 * folder is walked, and both are put back. The walk knows nothing of file formats: it passes
 * absolute names to a callback, and an exception from that callback is the sign of failure. The
 * collected failures are shown only after the progress window is gone.
 */
#include "library/dialogs/update_library_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/base/sys_utils.h"
#include "core/stream/class_io.h"
#include "editor/base/editor.h"
#include "editor/forms/texture_substitute_impl.h"
#include "library/dialogs/process_library_form.h"
#include "scene/container/figures_container.h"
#include "scene/materials/renderer_textures.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

// A name can match just one of these masks, so no file is handled twice. In each folder the MEB
// files come before the STO files.
constexpr const char* kLibraryMasks = "*.MEB;*.STO";
// The failure box names at most this many files.
constexpr std::size_t kFailuresNamed = 20;

TUpdateLibraryForm* gUpdateLibraryForm = nullptr;

// Windows draw what waits to be drawn, without letting input through.
void RepaintForms() {
  // Only update requests already posted are delivered. Processing all events here would also let
  // clicks and keys through, and they could reach the program in the middle of a walk.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

struct TFolderEntries {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// The folder's real sub-folders and regular files, by case-folded name; links are neither.
TFolderEntries ListFolder(const fs::path& folder) {
  TFolderEntries entries;
  // The error code replaces exceptions: a folder that cannot be opened gives empty lists, and an
  // error midway ends the listing with what was found so far.
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code statusError;
    // symlink_status looks at the entry itself. A link to a folder therefore reports as a link and
    // fails both tests below, which also keeps the recursion free of cycles.
    const fs::file_status status = entry->symlink_status(statusError);
    if (statusError) continue;
    std::string name = entry->path().filename().string();
    if (fs::is_directory(status)) {
      entries.folders.push_back(std::move(name));
    } else if (fs::is_regular_file(status)) {
      entries.files.push_back(std::move(name));
    }
  }
  // Names that differ only in case compare equal, and std::sort leaves their mutual order open.
  const auto byFoldedName = [](const std::string& a, const std::string& b) {
    return AnsiFoldCase(a) < AnsiFoldCase(b);
  };
  std::sort(entries.folders.begin(), entries.folders.end(), byFoldedName);
  std::sort(entries.files.begin(), entries.files.end(), byFoldedName);
  return entries;
}

// Turns "*.MEB;*.STO" into two expressions; empty parts, as in "a;;b", are dropped. The
// expressions are anchored to the whole name, so "door.meb" matches the first and "door.meb.bak"
// matches neither.
std::vector<QRegularExpression> MaskPatterns(const std::string& masks) {
  std::vector<QRegularExpression> patterns;
  for (const QString& mask : QString::fromStdString(masks).split(';', Qt::SkipEmptyParts)) {
    patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask),
                          QRegularExpression::CaseInsensitiveOption);
  }
  return patterns;
}

// With 20 failures the text is 20 lines; with 25 it is the first 20 and a line of dots. No
// failures give an empty text.
std::string JoinFailures(const std::vector<std::string>& failures) {
  std::string text;
  for (std::size_t n = 0; n < failures.size() && n < kFailuresNamed; ++n) {
    if (n > 0) text += "\r\n";
    text += failures[n];
  }
  if (failures.size() > kFailuresNamed) text += "\r\n...";
  return text;
}

}  // namespace

void WalkLibraryFolder(const std::string& folder, const std::string& masks, TLibraryWalk& walk) {
  RepaintForms();
  // The listing is complete before any callback runs, so files that the callbacks of this folder
  // create or replace do not change what is walked here.
  const TFolderEntries entries = ListFolder(fs::path(walk.root + folder));
  if (walk.recursive) {
    // The relative folder keeps its trailing "/" on the way down: "Kitchen/" with the sub-folder
    // "Base" becomes "Kitchen/Base/".
    for (const std::string& name : entries.folders) WalkLibraryFolder(folder + name + "/", masks, walk);
  }
  std::vector<std::string> names;
  // Names are gathered mask by mask. A name that matches two masks is entered twice and would be
  // handled twice.
  for (const QRegularExpression& pattern : MaskPatterns(masks)) {
    for (const std::string& name : entries.files) {
      if (pattern.match(QString::fromStdString(name)).hasMatch()) names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    // The root text comes without a trailing "/" while the root has one, hence the separator here
    // and none in the callback's argument. "Library", "Kitchen/" and "a.MEB" show as
    // "Library/Kitchen/a.MEB".
    const std::string shown = walk.rootText + "/" + folder + name;
    if (walk.progress) walk.progress(shown);
    if (walk.callback) {
      // Only the callback is guarded. An exception from the progress function leaves the walk and
      // ends it.
      try {
        walk.callback(walk.root + folder + name);
      } catch (...) {
        walk.failures.push_back(shown);
      }
    }
    RepaintForms();
  }
}

void ResaveLibraryFile(const std::string& fileName) {
  // The format is found by trying, not from the extension: a standard exception here leads on to
  // the project attempt.
  try {
    const TStreamablePtr<TContainer> container{make<TContainer>(false)};
    container->loadSelectsFromFile(fileName, nullptr, nullptr);
    container->saveSelectsToFile(fileName, true);
    return;
  } catch (const std::exception&) {
    // Not an element file: it may be a project.
  }
  // A new container is used so that nothing the first attempt loaded gets into the project.
  // Exceptions from here on reach the caller, where the walk records the file.
  const TStreamablePtr<TContainer> project{make<TContainer>(false)};
  project->loadFromFile(fileName, nullptr, nullptr);
  project->saveToFile(fileName, true, false);
}

// --- TUpdateLibraryForm ---

TUpdateLibraryForm::TUpdateLibraryForm(QWidget* parent) : TMultiMonitorForm(parent) {
  setObjectName("UpdateLibraryForm");
  setWindowTitle("Обновление библиотеки");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* directoryLabel = new QLabel("Папка", this);
  directoryLabel->setObjectName("DirectoryLabel");
  _directoryEdit = new QLineEdit(this);
  _directoryEdit->setObjectName("DirectoryEdit");
  _directoryEdit->setReadOnly(true);
  _directoryEdit->setFocusPolicy(Qt::NoFocus);
  _directoryEdit->setBackgroundRole(QPalette::Button);
  QPalette palette = _directoryEdit->palette();
  // The background takes the button colour so that the field looks like the fixed text it is.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  _directoryEdit->setPalette(palette);
  _directoryEdit->setMinimumWidth(300);
  directoryLabel->setBuddy(_directoryEdit);
  auto* versionLabel = new QLabel("Версия конечного файла", this);
  versionLabel->setObjectName("VersionLabel");
  _versionComboBox = new QComboBox(this);
  _versionComboBox->setObjectName("VersionComboBox");
  versionLabel->setBuddy(_versionComboBox);
  grid->addWidget(directoryLabel, 0, 0);
  grid->addWidget(_directoryEdit, 0, 1);
  grid->addWidget(versionLabel, 1, 0);
  grid->addWidget(_versionComboBox, 1, 1);
  layout->addLayout(grid);
  _recursiveCheckBox = new QCheckBox("Обработать подкаталоги", this);
  _recursiveCheckBox->setObjectName("RecursiveCheckBox");
  _recursiveCheckBox->setChecked(true);
  _interactiveCheckBox = new QCheckBox("Проверить материалы", this);
  _interactiveCheckBox->setObjectName("InteractiveCheckBox");
  layout->addWidget(_recursiveCheckBox);
  layout->addWidget(_interactiveCheckBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  _okButton = new QPushButton("OK", this);
  _okButton->setObjectName("OKButton");
  _okButton->setDefault(true);
  _cancelButton = new QPushButton("Отмена", this);
  _cancelButton->setObjectName("CancelButton");
  buttons->addWidget(_okButton);
  buttons->addWidget(_cancelButton);
  layout->addLayout(buttons);
  connect(_okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // Combo rows and _versions run in parallel: row n shows the text of _versions[n]. Both
  // selectedVersion and showEvent rely on this, so the rows must not be sorted or filtered on
  // their own.
  _versions = ListFileVersions(false);
  for (const TFileVersion& version : _versions)
    _versionComboBox->addItem(QString::fromStdString(version.text));
  // The edit's width is known before the first showing.
  layout->activate();
}

// Without a selection the index is -1 and the result is null, which run takes as "keep the current
// write version".
const TVersionClass* TUpdateLibraryForm::selectedVersion() const {
  const int index = _versionComboBox->currentIndex();
  if (index < 0 || index >= static_cast<int>(_versions.size())) return nullptr;
  return _versions[static_cast<std::size_t>(index)].version;
}

void TUpdateLibraryForm::showEvent(QShowEvent* event) {
  TMultiMonitorForm::showEvent(event);
  // Every showing selects the current write version again, so an earlier choice does not carry
  // over. The check boxes are not touched and keep their state.
  const auto current = std::find_if(_versions.begin(), _versions.end(), [](const TFileVersion& version) {
    return version.version == FileWriteVersion;
  });
  _versionComboBox->setCurrentIndex(
      current == _versions.end() ? -1 : static_cast<int>(current - _versions.begin()));
}

bool TUpdateLibraryForm::updateLibrary(const std::string& rootText, const std::string& root,
                                       const std::string& folder) {
  const QFontMetrics metrics(_directoryEdit->font());
  // Two average letter widths are held back for the field's inner margins: 300 pixels with 6-pixel
  // letters leave 288 for the path, and a longer one loses its middle.
  const int width =
      _directoryEdit->contentsRect().width() - 2 * _directoryEdit->fontMetrics().averageCharWidth();
  _directoryEdit->setText(
      metrics.elidedText(QString::fromStdString(rootText + "/" + folder), Qt::ElideMiddle, width));
  if (exec() != QDialog::Accepted) return false;
  run(rootText, root, folder);
  return true;
}

void TUpdateLibraryForm::run(const std::string& rootText, const std::string& root,
                             const std::string& folder) {
  ITextureCache* cache = GetTextureCache();
  // The program's write version and substitute come back however the run ends.
  struct TRestore {
    // Must stay the first member, because the initializer of substitute reads it.
    ITextureCache* cache;
    // The old values are captured when the object is made, so it has to be made before the
    // assignments below it.
    const TVersionClass* version = FileWriteVersion;
    // The counted pointer keeps the old substitute alive while another one is set.
    IPtr<ITextureSubstitute> substitute = cache ? cache->getSubstitute() : nullptr;
    ~TRestore() {
      FileWriteVersion = version;
      if (cache) cache->setSubstitute(substitute.get());
    }
  } const restore{cache};
  if (const TVersionClass* chosen = selectedVersion()) FileWriteVersion = chosen;
  if (cache) cache->setSubstitute(MakeTextureSubstitute(_interactiveCheckBox->isChecked()).get());

  TLibraryWalk walk;
  walk.rootText = rootText;
  walk.root = root;
  walk.callback = ResaveLibraryFile;
  walk.recursive = _recursiveCheckBox->isChecked();
  {
    // The block ends before the failure box opens: the progress window is hidden first, then the
    // hourglass is released, in reverse order of declaration, also when the walk throws.
    const IPtr<IInterface> hourGlass = MakeHourGlass();
    TProcessLibraryForm* progress = GetProcessLibraryForm();
    struct THide {
      TProcessLibraryForm* form;
      ~THide() { form->hide(); }
    } const hide{progress};
    progress->show();
    walk.progress = [progress](const std::string& shown) { progress->setFileName(shown); };
    WalkLibraryFolder(folder, kLibraryMasks, walk);
  }
  if (!walk.failures.empty()) {
    // The number is the full count, even when the list of names is cut short.
    FormatMessageBox(kUpdateFailedText,
                     {static_cast<std::int64_t>(walk.failures.size()), JoinFailures(walk.failures)},
                     MB_OK | MB_ICONWARNING);
  }
}

TUpdateLibraryForm* GetUpdateLibraryForm() {
  return CreateFormOnce(gUpdateLibraryForm);
}

}  // namespace quorix
