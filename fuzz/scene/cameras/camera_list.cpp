// A project's camera list read from damaged and hostile bytes after a Version615 or a Version530
// header (the first byte chooses), then fixed up and asked what the editor asks of it: the read
// either completes or raises one of the system's exceptions, and a list that was fixed up always
// has a current camera among its items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "scene/cameras/figures_views.h"

namespace {

// The header of a project stream of the version, then the bytes.
std::vector<std::uint8_t> Stream(std::string_view version, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes{'P', 'S', 'T', 'S', static_cast<std::uint8_t>(version.size()), 0, 0, 0};
  bytes.reserve(bytes.size() + version.size() + size);
  for (const char c : version) bytes.push_back(static_cast<std::uint8_t>(c));
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(data[i]);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = (RegisterVersionClasses(), RegisterViewClasses(), true);
  (void)registered;
  if (size == 0) return 0;
  RegisterViewFactory();
  std::vector<std::uint8_t> bytes = Stream(data[0] & 1 ? "Version530" : "Version615", data + 1, size - 1);
  const IPtr<INCameras> cameras = CreateCameras();
  try {
    TMemoryStream stream(bytes);
    const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
    reader->readHeader();
    cameras.query<IStreamable>()->read(*reader);
    reader->complete();
  } catch (const Exception&) {
    return 0;
  }
  const std::int32_t current = cameras->getCurrentIndex();
  if (cameras->getCount() < 1 || current < 0) std::abort();
  const IPtr<INCamera> camera = cameras->getCurrent().query<INCamera>();
  try {
    camera->getProjectionRect();
    camera->getLocation();
    camera->getFocal();
    cameras->add(cameras->getCurrent().get());
    cameras->remove(cameras->getItem(current).get());
  } catch (const Exception&) {
  }
  return 0;
}
