// The file names of a dragged uri-list: any bytes give local paths only, never a crash.
#include <QMimeData>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ui/forms/fm_drag_drop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  QMimeData data;
  data.setData("text/uri-list",
               QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
  for (const std::string& name : quorix::DroppedFileNames(data)) {
    if (name.empty() || name.front() != '/') throw std::logic_error("a dropped name that is no local path");
  }
  return 0;
}
