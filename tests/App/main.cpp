#include <gtest/gtest.h>

#include <QApplication>

#include "App/Shell/Symbols.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  pictrove::Symbols::installThemes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
