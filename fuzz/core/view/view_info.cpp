// A stored view read from damaged and hostile bytes, then asked what the editor asks of it: the
// read either completes or raises one of the system's exceptions, and so does everything after it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = (RegisterVersionClasses(), RegisterViewClasses(), true);
  (void)registered;
  try {
    TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
    reader->readHeader();
    const TStreamablePtr<TViewInfo> view = reader->createObjectAs<TViewInfo>();
    reader->complete();
    view->getFaces();
    view->reverseMap(MakeVector(10, 10, 0.5));
    view->getPosition();
    view->rotateWorld({6, -4});
    view->setZoomRect({10, 10, 100, 80});
    view->setSize({320, 200});
  } catch (const Exception&) {
  }
  return 0;
}
