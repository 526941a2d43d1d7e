#include <gtest/gtest.h>

#include <QApplication>

#include "App/Shell/Symbols.h"
#include "MediaModule/MediaModule.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  pictrove::Symbols::installThemes();
  // The media code runs in the bundle's module and text worker, as the
  // application's does; this program isn't in the bundle.
  pictrove::MediaModule::useModulesIn(PICTROVE_MEDIA_MODULES);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
