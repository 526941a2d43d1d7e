#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>

#include "App/Shell/Symbols.h"
#include "Background/Background.h"
#include "MediaModule/MediaModule.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  pictrove::Symbols::installThemes();
  // The media code runs in the bundle's module and text worker, as the
  // application's does; this program isn't in the bundle.
  pictrove::MediaModule::useModulesIn(PICTROVE_MEDIA_MODULES);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  // Work a test left running (a filmstrip still loading) ends before the
  // statics it uses go, as the application's own shutdown waits for it.
  pictrove::Background::stopAll(std::chrono::seconds(10));
  return failed;
}
