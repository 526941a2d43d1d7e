#pragma once
// The agents service on fakes: a link server that records starts and stops,
// an approver that answers as the test says (or holds the question open), and
// labels kept in memory.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>

#include "App/Agents/AgentApprover.h"
#include "App/AI/AIController.h"
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentLinkServer.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Platform/Fake/FakeFileAttributes.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {

struct FakeAgentServer final : AgentLinkServer {
  struct Record {
    AgentRequestHandler handler;
    int starts = 0, stops = 0;
    bool running = false;
    std::optional<std::string> problem;
  };
  explicit FakeAgentServer(Record& record) : record(record) {}
  void setHandler(AgentRequestHandler handler) override { record.handler = std::move(handler); }
  void start() override {
    ++record.starts;
    record.running = true;
  }
  void stop() override {
    ++record.stops;
    record.running = false;
  }
  std::optional<std::string> problem() const override { return record.problem; }
  Record& record;
};

struct FakeApprover final : AgentApprover {
  std::vector<AgentApprovalPrompt> asked;
  // Answered at once in order; when empty the question stays open in `pending`.
  std::deque<AgentApprovalChoice> answers;
  std::function<void(AgentApprovalChoice)> pending;

  void ask(const AgentApprovalPrompt& prompt, std::function<void(AgentApprovalChoice)> done) override {
    asked.push_back(prompt);
    if (answers.empty()) {
      pending = std::move(done);
      return;
    }
    AgentApprovalChoice choice = answers.front();
    answers.pop_front();
    done(choice);
  }
  void answer(AgentApprovalChoice choice) {
    auto done = std::move(pending);
    pending = nullptr;
    done(choice);
  }
};

// Text large enough for the recogniser, on white.
inline QImage textImage(int width, int height, const QString& text) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  painter.drawText(QPoint(40, 80), text);
  return image;
}

class AgentFixture : public ModelFixture {
 public:
  AgentFixture() {
    makeAgentServer = [this] { return std::make_unique<FakeAgentServer>(server); };
    agentApprover = &approver;
    fileAttributes = &attributes;
    AgentSettings on;
    on.enabled = true;
    on.commandLine = true;
    on.mcp = true;
    on.requestsPerMinute = 30;
    on.save(defaults);
  }

  AgentController& agents() { return model().agents(); }

  // The answer given at once, or nothing while it waits for the person. A
  // caller named here runs as one process throughout.
  std::optional<AgentWireResponse> send(std::vector<std::string> words, std::optional<std::string> caller = {},
                                        AgentChannel channel = AgentChannel::commandLine, std::string client = "cli") {
    std::optional<AgentCaller> verified;
    if (caller) verified = AgentCaller{*caller, 4242, 77};
    return sendAs(std::move(words), verified, channel, std::move(client));
  }
  std::optional<AgentWireResponse> sendAs(std::vector<std::string> words, std::optional<AgentCaller> caller,
                                          AgentChannel channel = AgentChannel::commandLine, std::string client = "cli") {
    AgentWireRequest request{"token", channel, std::move(client), std::move(words), folder.path().string()};
    late.reset();
    agents().handle(request, caller, [this](AgentWireResponse response) { late = response; });
    // A history search answers once the searcher's thread is done, other
    // commands once their files are read and written off the GUI thread (a
    // video's compression takes a while on a busy machine).
    QDeadlineTimer deadline(60000);
    while (!late && (model().ai().searcher().isSearching() || agents().isWorking()) && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return late;
  }

  // The JSON of a successful answer.
  static Json result(const std::optional<AgentWireResponse>& response) {
    if (!response || !response->ok) return Json();
    return json::parse(response->output).value_or(Json());
  }

  FakeAgentServer::Record server;
  FakeApprover approver;
  FakeFileAttributes attributes;
  std::optional<AgentWireResponse> late;  // the last answer, also one given later
};

}  // namespace pictrove
