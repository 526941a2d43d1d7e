// The text module's one exported symbol: the table of its real entry points.

#include "MediaModule/MediaFunctions.h"

namespace {

pictrove::MediaModule::TextFunctions makeFunctions() {
  using namespace pictrove;
  MediaModule::TextFunctions f;
  f.recognizeText = &TextRecognition::recognize;
  f.releaseIdleEngines = &TextRecognition::releaseIdleEngines;
  f.releaseIdleEnginesAfter = &TextRecognition::releaseIdleEnginesAfter;
  f.idleEngineCount = &TextRecognition::idleEngineCount;
  f.faces = &FaceDetector::faces;
  return f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pictrove::MediaModule::TextFunctions* pictroveTextFunctions() {
  static const pictrove::MediaModule::TextFunctions functions = makeFunctions();
  return &functions;
}
