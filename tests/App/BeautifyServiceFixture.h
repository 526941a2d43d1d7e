#pragma once
// The Beautify service alone on the history fixture: what it saves is
// remembered there, what it copies goes to the fake clipboard.
#include <memory>

#include "App/Beautify/BeautifyService.h"
#include "tests/App/HistoryServiceFixture.h"

namespace pictrove {

class BeautifyServiceFixture final : public HistoryServiceFixture {
 public:
  BeautifyService& beautify() {
    if (!beautify_)
      beautify_ = std::make_unique<BeautifyService>(state(), fakes.paths, fakes.screen, fakes.clipboard,
                                                    historyService(), [this] { return fakes.now; });
    return *beautify_;
  }

 private:
  void drop() override {
    beautify_.reset();
    HistoryServiceFixture::drop();
  }

  std::unique_ptr<BeautifyService> beautify_;
};

}  // namespace pictrove
