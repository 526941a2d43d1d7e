#pragma once
// What the editors hold unsaved when a signal ends the application (a
// logout sends one, and nobody may be there to answer the editors'
// question): each picture as drawn, kept in the state folder's "Unsaved
// Edits" under its name. Once the question is answered the copies go; the
// next start opens what is left in the editor again, not saved yet.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "App/Shell/AppPaths.h"
#include "Background/Background.h"

namespace pictrove {

class KeptEdits {
 public:
  struct Edit {
    QImage image;
    double scale = 1;
    std::string name;  // without an extension
  };

  static constexpr const char* lane = "Unsaved edits";

  explicit KeptEdits(AppPaths paths) : paths_(std::move(paths)) {}

  std::filesystem::path folder() const { return paths_.stateFolder / "Unsaved Edits"; }

  // Written one after another off the GUI thread, each whole or not at all.
  void keep(std::vector<Edit> edits);
  // Takes away what `keep` wrote this run.
  void forget();
  // What an earlier run kept, read and taken out of the folder off the GUI
  // thread; `found` hears of it on the GUI thread, even of nothing.
  void takeLeft(std::function<void(std::vector<Edit>)> found);

 private:
  AppPaths paths_;
  std::shared_ptr<std::vector<std::filesystem::path>> written_ = std::make_shared<std::vector<std::filesystem::path>>();
  Background::Owner owner_;
};

}  // namespace pictrove
