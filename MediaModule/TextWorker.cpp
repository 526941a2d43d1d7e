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
  // A text job's engines load while its pixels arrive.
  auto heard = [](Job job, QSize size) {
    if (job != Job::faces) TextRecognition::prepare(job == Job::correctedText || job == Job::correctedSmallText, size);
  };
  while (auto request = TextWorkerWire::receiveRequest(channel, heard)) {
    std::string answer;
    switch (request->job) {
      case TextWorkerWire::Job::text:
      case TextWorkerWire::Job::correctedText:
      case TextWorkerWire::Job::smallText:
      case TextWorkerWire::Job::correctedSmallText: {
        const bool corrects = request->job == Job::correctedText || request->job == Job::correctedSmallText;
        const bool small = request->job == Job::smallText || request->job == Job::correctedSmallText;
        answer = TextWorkerWire::encode(TextRecognition::recognize(request->image, corrects, small));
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
