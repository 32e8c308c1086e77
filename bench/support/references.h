// What the benchmarks measure their figures against in the same run: the ratio timer, and the bare
// class-stream read of a project's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"

namespace quorix::bench {

// The least a reader of a stored project can do: the header, then every remaining 8 bytes read as
// a double through the class reader, making no objects.
inline double ReadBare(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  double sum = 0;
  for (std::int64_t left = stream.getSize() - stream.seek(0, TSeekOrigin::soCurrent); left >= 8; left -= 8)
    sum += reader->readDouble();
  return sum;
}

}  // namespace quorix::bench
