// The text worker: reads text and finds faces for the application
// (TextWorkers.h), one request at a time on the socket it is given as
// descriptor 3, until the application closes it.

#include <csignal>
#include <cstdlib>

#include "Imaging/FaceDetector.h"
#include "Imaging/TextRecognition.h"
#include "MediaModule/TextWorkerWire.h"

int main() {
  using namespace pictrove;
  constexpr int channel = 3;
  std::signal(SIGPIPE, SIG_IGN);
  using Job = TextWorkerWire::Job;
  const auto corrects = [](Job job) {
    return job == Job::correctedText || job == Job::correctedSmallText || job == Job::correctedEngines;
  };
  // A text job's engines load while its pixels arrive.
  auto heard = [&](Job job, QSize size) {
    if (job != Job::faces) TextRecognition::prepare(corrects(job), size);
  };
  while (auto request = TextWorkerWire::receiveRequest(channel, heard)) {
    std::string answer;
    switch (request->job) {
      case Job::engines:
      case Job::correctedEngines: continue;  // loading since it was heard; no answer
      case TextWorkerWire::Job::text:
      case TextWorkerWire::Job::correctedText:
      case TextWorkerWire::Job::smallText:
      case TextWorkerWire::Job::correctedSmallText: {
        const bool small = request->job == Job::smallText || request->job == Job::correctedSmallText;
        answer = TextWorkerWire::encode(TextRecognition::recognize(request->image, corrects(request->job), small));
        break;
      }
      case TextWorkerWire::Job::faces: answer = TextWorkerWire::encode(FaceDetector::faces(request->image)); break;
    }
    if (!TextWorkerWire::sendFrame(channel, answer)) std::_Exit(1);
  }
  // The engines and the heap go with the process; freeing them first would
  // only keep the application waiting for the end.
  std::_Exit(0);
}
