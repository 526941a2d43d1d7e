#pragma once
#include "Platform/DropReader.h"
#include "Platform/Fake/FakeClipboardReader.h"

namespace pictrove {

// A drag's source as a test sets it: `source` answers each read as a
// clipboard owner would (what it offers, a failure, held answers), whatever
// Qt's description of the drag says.
class FakeDropReader final : public DropReader {
 public:
  FakeClipboardReader source;
  // Another drag began, as the reader tells.
  std::uint32_t drags = 0;

  std::uint32_t drag() const override { return drags; }

  void bytes(const QMimeData&, const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override {
    source.bytes(mimeType, limit, owner, std::move(then));
  }
};

}  // namespace pictrove
