// The clipboard service: entities travel between projects, and between running programs, as
// selection streams in data files of a clipboard folder, while the system clipboard carries the
// path of the data file. Entity data standing on the system clipboard in its own format is read
// too. One service exists for the program; the shell makes it once the settings are read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "platform/system_clipboard.h"

namespace quorix {

// Clipboard formats, by the names registered with the window system.
inline constexpr std::string_view EntityListFormat = "QUORIX entity list";  // a selection stream
inline constexpr std::string_view EntityFilePathFormat = "9724382020AA4261B26C6FAABFCEDD73";

// Data files in the clipboard folder.
inline constexpr std::string_view CloneFileName =
    "EBA3E7E085514301A4EDED1F468E6B8D.B841ED7B89454017BD50788C060CF17B";
inline constexpr std::string_view CopyFileName =
    "AB58759D694C45D8806CF57E258B4B1B.45BB436E26E945898D30F3FA9927A326";

struct IEntityClipboard : virtual IInterface {
  static constexpr TGUID iid = "{A321D446-5DEB-4B8E-98C3-21B23FBA19DD}"_guid;

  // A new empty file for the clone command (the clone file's name with a suffix of its own, made
  // exclusively, readable by the user alone); the caller deletes it. Raises EFCreateError.
  virtual std::string getTempFileName() = 0;
  // The copy command's data file, made empty and readable by the user alone when missing. Raises
  // EFCreateError when no clipboard folder can be had or the name is taken by a link or by
  // something other than a regular file.
  virtual std::string getDataFileName() = 0;
  // Whether a paste has something to read: entity data on the clipboard, or a path there that
  // getDataFilePath accepts and that names a regular file.
  virtual bool hasData() = 0;
  // The entity data on the clipboard, positioned at its start; nullptr when there is none.
  virtual std::unique_ptr<TMemoryStream> readEntityData() = 0;
  // The path on the clipboard, read up to its first zero character; empty when there is none or
  // when it is not an absolute path naming a copy data file, since any program may put it there.
  virtual std::string getDataFilePath() = 0;
  // Replaces the clipboard's content with the path. Raises Exception when the clipboard cannot
  // be written.
  virtual void setDataFilePath(const std::string& path) = 0;
};

class CClipboard final : public Implements<TSafeInterfacedObject, IEntityClipboard> {
 public:
  CClipboard(std::string path, std::shared_ptr<platform::ISystemClipboard> system);

  std::string getTempFileName() override;
  std::string getDataFileName() override;
  bool hasData() override;
  std::unique_ptr<TMemoryStream> readEntityData() override;
  std::string getDataFilePath() override;
  void setDataFilePath(const std::string& path) override;

  // The folder the data files go to, ending with "/". An empty setting, one that cannot be
  // created, or a relative one that would leave the program's folder, mean the user's own
  // clipboard folder below the cache folder. Raises EFCreateError naming fileName when that
  // folder cannot be made or is not the user's own.
  std::string clipboardFolder(std::string_view fileName);

 private:
  std::string _path;
  std::shared_ptr<platform::ISystemClipboard> _system;
};

// The user's own clipboard folder: $XDG_CACHE_HOME (else ~/.cache) + "Orvek/QUORIX/clipboard/".
std::string UserClipboardFolder();

// The path block of the clipboard: the path's UTF-16 code units, little-endian, and a zero.
std::vector<std::uint8_t> EncodeClipboardPath(std::string_view path);
// The text of a path block up to its first zero character or its end.
std::string DecodeClipboardPath(const std::vector<std::uint8_t>& block);

IPtr<IEntityClipboard> CreateClipboard(const std::string& path,
                                       std::shared_ptr<platform::ISystemClipboard> system);

// The program's clipboard service, filled by the shell at start-up and emptied at shutdown;
// without it the container neither copies nor pastes.
extern IPtr<IEntityClipboard> EntityClipboard;

}  // namespace quorix
