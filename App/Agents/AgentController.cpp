// The request pipeline: parse, switches, busy, rate limit, plan, approval,
// performing, log and answer.
#include "App/Agents/AgentController.h"
#include "App/History/HistoryService.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

#include <QPointer>
#include <QTimer>

#include "App/AI/AIController.h"
#include "App/Agents/AgentApprover.h"
#include "App/Agents/AgentFailure.h"
#include "App/Agents/AgentIndicator.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Shell/Alerts.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Agents/AgentApprovalPolicy.h"
#include "Core/Agents/AgentApprovalPrompt.h"
#include "Core/Agents/AgentClientName.h"
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Base/FilePath.h"
#include "Imaging/ImageExporter.h"
#include "Platform/FileAttributes.h"

namespace pictrove {

// A request that passed the checks in handle() and waits for its turn. While it is in the queue it
// still owes its reply; begin() moves the reply out, and from then on the running request owes it.
struct AgentController::Turn {
  AgentCommand command;
  std::string client;
  // Without a known caller nothing can be preapproved and no rule is kept from the person's
  // choice, so such a request goes to the prompt.
  std::optional<AgentCaller> caller;
  AgentChannel channel;
  bool json = false;
  std::function<void(AgentWireResponse)> reply;
  // One time is for measuring the stages, the other is the date from the hooks' clock.
  AgentStageTimes::Clock::time_point arrived;
  Date arrivedAt;
};

AgentController::AgentController(Uses uses, Hooks hooks, std::unique_ptr<AgentLinkServer> server)
    : uses_(std::move(uses)),
      hooks_(std::move(hooks)),
      settings_(AgentSettings::load(uses_.defaults)),
      logStore_(std::make_shared<AgentLogStore>(uses_.paths.dataFolder / "Agent Log.json")),
      server_(std::move(server)),
      times_(AgentStageTimes::fromEnvironment(uses_.paths.environment)) {
  // A slow disk or something other than a file in its place never holds
  // the start: read on the lane its saves take, before any of them.
  Background::run(
      Background::lane(logLane), this,
      [store = logStore_] { return std::pair(store->load(), store->problem()); },
      [this](std::pair<AgentLog, std::optional<StoredFileProblem>> read) {
        logRead(std::move(read.first), read.second);
      });
}

// Joins the stored log with what happened while it was being read. Until this has run, saveLog()
// does nothing, so the file cannot be overwritten with a partial log.
void AgentController::logRead(AgentLog stored, std::optional<StoredFileProblem> problem) {
  // Set before anything else, because the saves further down return early without it.
  logLoaded_ = true;
  if (problem) uses_.alerts.show(std::string(storedFileProblemTitle), message(*problem, logStore_->url()));
  // Cleared meanwhile: the file is written over with what there is now.
  if (logClearedBeforeRead_ || stored.entries.empty()) {
    // A cleared log is saved even when empty, to replace the old entries on disk. If nothing was
    // stored and nothing was added meanwhile, there is nothing to write.
    if (logClearedBeforeRead_ || !log_.entries.empty()) saveLog();
    return;
  }
  // Requests answered meanwhile are newer than anything stored.
  for (auto entry = log_.entries.rbegin(); entry != log_.entries.rend(); ++entry) stored.add(*entry);
  // Asked before the next line replaces log_. A log that came from the disk unchanged needs no new
  // save.
  const bool added = !log_.entries.empty();
  log_ = std::move(stored);
  Q_EMIT logChanged();
  if (added) saveLog();
}

void AgentController::saveLog() {
  if (!logLoaded_) return;
  // A save still waiting when a newer one is asked leaves the writing to it.
  const std::uint64_t asked = ++*logSaves_;
  // A log that cannot be written keeps the entry in memory; the request goes on.
  Background::run(Background::lane(logLane), [store = logStore_, log = log_, saves = logSaves_, asked] {
    if (saves->load() == asked) store->save(log);
  });
}

// Requests in the queue are answered before the server stops, so their agents hear why nothing
// came. Taking the queue out first leaves it empty while the replies run.
AgentController::~AgentController() {
  for (const std::shared_ptr<Turn>& turn : std::exchange(waiting_, {}))
    turn->reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", turn->json));
  // Answers still owed go out from a handler that knows the controller is gone.
  if (server_) server_->stop();
  // No age is given, so scratch files do not outlast the controller, however new they are.
  removeScratch();
}

// Created on first use and kept, so start() and answer() work with the same indicator.
AgentIndicator& AgentController::indicator() {
  if (!indicator_)
    indicator_ = std::make_unique<AgentIndicator>(hooks_.reveal, hooks_.showSettings, hooks_.keepInPlace,
                                                  hooks_.noticeThroughDesktop);
  return *indicator_;
}

void AgentController::setSettings(AgentSettings settings) {
  if (settings == settings_) return;
  // Compared before the settings are replaced. The server is touched when the main switch flips;
  // other changes are just saved and signalled.
  bool switched = settings.enabled != settings_.enabled;
  settings_ = settings;
  settings_.save(uses_.defaults);
  Q_EMIT settingsChanged();
  if (switched) updateServer();
}

// Called after each prompt answered for a known caller, whatever the choice, so the early return
// keeps unchanged rules from being signalled.
void AgentController::setRules(std::vector<AgentRule> rules) {
  if (rules == rules_) return;
  rules_ = std::move(rules);
  Q_EMIT rulesChanged();
}

void AgentController::removeRule(const AgentRule& rule) {
  // A copy is edited because setRules() compares with the current rules; erasing in place would
  // make both equal and lose the signal.
  std::vector<AgentRule> kept = rules_;
  std::erase(kept, rule);
  setRules(std::move(kept));
}

// Before the stored log has been read, the save below does nothing. The flag then tells logRead()
// to drop the stored entries and write the file over.
void AgentController::clearLog() {
  bool changed = !log_.entries.empty();
  log_.clear();
  if (!logLoaded_) logClearedBeforeRead_ = true;
  if (changed) Q_EMIT logChanged();
  saveLog();
}

void AgentController::start(QSystemTrayIcon* statusItem) {
  // Leftovers from an earlier run go before the server takes requests, as a sweep without an age
  // would also delete files made for new ones.
  removeScratch();
  indicator().setStatusItem(statusItem);
  if (server_) {
    // The server can hold the handler longer than the controller lives, so the handler checks and
    // still answers when the controller is gone.
    QPointer<AgentController> self(this);
    server_->setHandler([self](const AgentWireRequest& request, const std::optional<AgentCaller>& caller,
                               std::function<void(AgentWireResponse)> reply) {
      if (!self) {
        reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", false));
        return;
      }
      self->handle(request, caller, std::move(reply));
    });
  }
  updateServer();
}

void AgentController::updateServer() {
  if (settings_.enabled) {
    if (server_) server_->start();
  } else {
    if (server_) server_->stop();
    // Turning agents off also forgets the request count and the remembered rules, so after turning
    // them on again requests are asked about anew.
    limiter_.reset();
    setRules({});
  }
  // Read after starting or stopping, since either may change it, and signalled when it differs
  // from the last one known.
  std::optional<std::string> problem = server_ ? server_->problem() : std::nullopt;
  if (problem != serverProblem_) {
    serverProblem_ = problem;
    Q_EMIT serverProblemChanged();
  }
}

void AgentController::addLog(const std::string& client, const AgentCommand& command, const std::string& target,
                             std::optional<std::string> file, bool redacted, AgentLogOutcome outcome) {
  recordLog(client, command, target, std::move(file), redacted, outcome);
  saveLog();
}

// Changes the log in memory and signals it, without saving. answer() relies on this split to send
// the reply before the log goes to the disk, while addLog() does both at once.
void AgentController::recordLog(const std::string& client, const AgentCommand& command, const std::string& target,
                                std::optional<std::string> file, bool redacted, AgentLogOutcome outcome) {
  AgentLogEntry entry;
  entry.id = Uuid::random();
  entry.date = hooks_.now();
  entry.client = client;
  entry.action = command.action.name();
  entry.target = target;
  entry.file = std::move(file);
  entry.redacted = redacted;
  entry.outcome = outcome;
  log_.add(std::move(entry));
  Q_EMIT logChanged();
}

// The checks run from the cheapest to the ones that leave a trace: words that do not parse, help,
// the switches and busy are answered without a log entry, while the limits are logged. What passes
// is queued, and takeTurns() may begin it, and even answer it, before this returns.
void AgentController::handle(const AgentWireRequest& request, const std::optional<AgentCaller>& caller,
                             std::function<void(AgentWireResponse)> reply) {
  const auto arrived = AgentStageTimes::Clock::now();
  // The answer's form comes from the raw words, so it holds for words that do not parse.
  const bool json = std::find(request.arguments.begin(), request.arguments.end(), "--json") != request.arguments.end();

  AgentInvocation invocation;
  try {
    invocation = AgentCommandLine::parse(request.arguments, request.workingDirectory, home().string());
  } catch (...) {
    reply(failure(std::current_exception(), json, request.channel));
    return;
  }
  // Help comes before the switches, so it is available while agents are turned off.
  if (const auto* help = invocation.help()) {
    reply({true, AgentExitCode::ok, help->text});
    return;
  }
  // An invocation that is not help holds a command, which this dereference depends on.
  const AgentCommand command = *invocation.command();

  if (auto refusal = settings_.refusal(request.channel)) {
    reply(AgentWireResponse::failure(AgentExitCode::turnedOff, *refusal, json));
    return;
  }
  const std::string client = AgentClientName::normalized(request.client, request.channel);

  // Asking the person is one request at a time, and so is the wait beside it.
  if (asking_ || waiting_.size() + std::size_t(shared_) + (exclusive_ ? 1 : 0) >= maxRequests) {
    reply(AgentWireResponse::failure(AgentExitCode::busy,
                                     "Pictrove is handling another agent request. Try again in a moment.", json));
    return;
  }

  // Asked after the busy check, so a request turned away as busy does not use up any of the
  // allowance.
  if (auto wait = limiter_.admit(hooks_.now(), settings_.requestsPerMinute)) {
    addLog(client, command, command.action.target(), std::nullopt, command.isRedacted(), AgentLogOutcome::limited);
    reply(AgentWireResponse::failure(
        AgentExitCode::limit,
        "Too many agent requests: " + std::to_string(settings_.requestsPerMinute) +
            " a minute are allowed for all agents together (Settings, Agents). Try again in " +
            std::to_string(static_cast<long long>(*wait)) + (*wait == 1 ? " second." : " seconds."),
        json));
    return;
  }

  if (const auto* record = std::get_if<AgentAction::Record>(&command.action.value)) {
    // The length is checked before the request is queued, so the person is not asked about a clip
    // that the settings would refuse.
    if (auto refusal = settings_.clipRefusal(record->seconds)) {
      addLog(client, command, command.action.target(), std::nullopt, false, AgentLogOutcome::limited);
      reply(AgentWireResponse::failure(AgentExitCode::limit, *refusal, json));
      return;
    }
  }

  waiting_.push_back(std::make_shared<Turn>(
      Turn{command, client, caller, request.channel, json, std::move(reply), arrived, hooks_.now()}));
  takeTurns();
}

// Tells whether a request may run beside others: it has to be a read of the last capture or a
// search, and already approved, so that no prompt is needed. The scope is made without a window
// app, which matches the plan because prepare() sets none for these two.
bool AgentController::mayShare(const Turn& turn) const {
  const auto& action = turn.command.action.value;
  if (!std::holds_alternative<AgentAction::Last>(action) && !std::holds_alternative<AgentAction::Search>(action))
    return false;
  return turn.caller && AgentApprovalPolicy::isPreapproved(turn.command, *turn.caller,
                                                           AgentApprovalPolicy::scope(turn.command.action, std::nullopt),
                                                           rules_);
}

// Starts requests strictly in order of arrival. With two preapproved searches, a shot and another
// search in the queue, the first two run together, the shot waits until both have ended, and the
// last search waits behind the shot. A request refused inside begin() has already ended its turn,
// so the loop goes straight on.
void AgentController::takeTurns() {
  while (!waiting_.empty() && !exclusive_) {
    const bool shared = mayShare(*waiting_.front());
    // One that must run alone waits for the reads under way, and the rest wait behind it.
    if (!shared && shared_ > 0) return;
    std::shared_ptr<Turn> turn = std::move(waiting_.front());
    waiting_.pop_front();
    begin(std::move(turn), shared);
  }
}

// Has to be called once for each begun turn, with the Handling it began with. Missing it would
// leave exclusive_ set or shared_ too high and hold up the queue; calling it twice would spoil the
// count.
void AgentController::turnEnded(Handling how) {
  if (how.shared) --shared_;
  else exclusive_ = false;
  if (how.timed) {
    times_.finish();
    timing_ = false;
  }
  QPointer<AgentController> self(this);
  // The next turn starts from the event loop, so the code that ended this one can finish first,
  // such as bringing our own windows back in approved().
  QTimer::singleShot(0, this, [self] {
    if (self) self->takeTurns();
  });
}

// Takes a request from the queue through planning and approval. Once the reply has been moved out,
// each way out of here has to use it and see the turn ended.
void AgentController::begin(std::shared_ptr<Turn> turn, bool shared) {
  // There is one set of stage times, so one request is timed at a time. When two searches overlap,
  // the first is timed and the second leaves no marks.
  const Handling how{shared, !timing_, turn->channel};
  if (shared) {
    ++shared_;
  } else {
    exclusive_ = true;
    // Kept for requests that run alone; reads beside each other would overwrite one another's
    // value.
    requestArrived_ = turn->arrivedAt;
  }
  const AgentCommand& command = turn->command;
  const std::string& client = turn->client;
  const bool json = turn->json;
  auto reply = std::move(turn->reply);
  if (how.timed) {
    timing_ = true;
    times_.begin(command.action.name(), turn->arrived);
  }
  // Switched off while it waited.
  if (auto refusal = settings_.refusal(turn->channel)) {
    reply(AgentWireResponse::failure(AgentExitCode::turnedOff, *refusal, json));
    turnEnded(how);
    return;
  }
  AgentPlan plan;
  try {
    plan = prepare(command);
  } catch (...) {
    // There is no finished plan to describe the target, so the log takes the words of the command
    // itself.
    addLog(client, command, command.action.target(), std::nullopt, command.isRedacted(), AgentLogOutcome::failed);
    reply(failure(std::current_exception(), json, how.channel));
    if (how.timed) times_.mark("answered");
    turnEnded(how);
    return;
  }
  if (how.timed) times_.mark("planned");

  const std::optional<AgentCaller>& caller = turn->caller;
  // The scope needs the window's app, which is known only from the plan. That is why planning
  // comes before approval.
  const AgentScope scope = AgentApprovalPolicy::scope(command.action, plan.windowApp);
  if (caller && AgentApprovalPolicy::isPreapproved(command, *caller, scope, rules_)) {
    approved(command, plan, client, std::move(reply), how);
    return;
  }

  std::optional<std::string> callerName;
  if (caller) callerName = caller->name;
  AgentApprovalPrompt prompt(command, client, callerName, scope, plan.target, destinationText(command, plan));
  // A caller the policy may not remember is not offered a lasting choice, as it could not be kept.
  if (caller && !AgentApprovalPolicy::mayRemember(*caller)) prompt.offersAlways = false;
  QPointer<AgentController> self(this);
  // Set before asking, because the answer clears it; set afterwards, it would stay on if the
  // answer came before ask() returned.
  asking_ = true;
  // Everything is captured by value, as begin() and its turn may be gone by the time the person
  // decides.
  uses_.approver.ask(prompt, [self, command, plan, client, caller, scope, json, how,
                              reply = std::move(reply)](AgentApprovalChoice choice) mutable {
    if (!self) {
      reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", json));
      return;
    }
    self->asking_ = false;
    // Every choice goes through the policy, a denial included, and it is the policy that decides
    // which rules result.
    if (caller) self->setRules(AgentApprovalPolicy::rules(self->rules_, choice, command, *caller, scope));
    if (choice == AgentApprovalChoice::deny) {
      self->addLog(client, command, plan.target, std::nullopt, command.isRedacted(), AgentLogOutcome::denied);
      reply(AgentWireResponse::failure(AgentExitCode::denied, "The request was denied in Pictrove.", json));
      if (how.timed) self->times_.mark("answered");
      self->turnEnded(how);
      return;
    }
    if (how.timed) self->times_.mark("approved");
    self->approved(command, plan, client, std::move(reply), how);
  });
}

// Where approved requests part: recordings have their own path, actions that grab nothing start at
// once, and screenshots first get our own windows out of the way. Recordings are not passed the
// Handling; they run alone, since mayShare() turns them down.
void AgentController::approved(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                               std::function<void(AgentWireResponse)> reply, Handling how) {
  if (std::holds_alternative<AgentAction::Record>(command.action.value)) {
    recordClip(command, plan, client, std::move(reply));
    return;
  }
  if (!command.action.captures()) {
    performAndAnswer(command, plan, client, std::move(reply), how);
    return;
  }
  // Our own windows (a notice, Settings) are kept out of the picture.
  QPointer<AgentController> self(this);
  uses_.surfaces.clearForGrab([self, command, plan, client, how, reply = std::move(reply)]() mutable {
    if (!self) {
      reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", command.json));
      return;
    }
    if (how.timed) self->times_.mark("windows-hidden");
    auto perform = [self, command, plan, client, how, reply = std::move(reply)]() mutable {
      if (!self) {
        reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", command.json));
        return;
      }
      self->performAndAnswer(command, plan, client, std::move(reply), how);
      // The windows can come back already, although encoding may still be running: screenshot()
      // takes the grab before it returns its Work, so the screen is no longer needed.
      self->uses_.surfaces.showOwnWindows();
    };
    // A window's picture the desktop hands out only when asked is asked for first.
    if (plan.window)
      self->uses_.screen.takeWindowStill(plan.window->id, self->uses_.state.preferences().windowShadow,
                                         std::move(perform));
    else perform();
  });
}

// Splits the work in two: perform() runs here and reads the model and the screen, then the Work it
// returns runs in the background. Both a result and an error come back to answer(), which does the
// logging and replying.
void AgentController::performAndAnswer(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                                       std::function<void(AgentWireResponse)> reply, Handling how) {
  if (const auto* search = std::get_if<AgentAction::Search>(&command.action.value)) {
    // The search runs away from the GUI thread; the answer is made here.
    QPointer<AgentController> self(this);
    uses_.ai.searcher().search(
        search->query, maxMatches,
        [self, command, plan, client, how, reply = std::move(reply)](std::vector<SearchHit> hits) mutable {
          if (!self) {
            reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", command.json));
            return;
          }
          // answer() calls this work before it returns, so the hits may be captured by reference
          // and moved out.
          self->answer(
              command, plan, client, std::move(reply),
              [&] { return Performed{self->searchResult(std::move(hits), command), {}}; }, how);
        });
    return;
  }
  // The model is read here; the files are read, edited and written on the
  // agents' lane (reads beside each other in the pool), and the answer is
  // made back here.
  using Outcome = std::variant<Performed, std::exception_ptr>;
  Work work;
  try {
    work = perform(command, plan);
  } catch (...) {
    // A failure while preparing is wrapped as work that throws, so it is logged and answered in
    // the same way as one from the background.
    answer(
        command, plan, client, std::move(reply),
        [error = std::current_exception()]() -> Performed { std::rethrow_exception(error); }, how);
    return;
  }
  // Counts jobs whose outcome has not come back. The job returns exceptions as values, so a
  // failure reaches the matching decrement too.
  ++working_;
  Background::run(
      how.shared ? Background::pool() : Background::lane("Agent requests"), this,
      [work = std::move(work)](const Background::Token& token) -> Outcome {
        try {
          return work(token.stopToken());
        } catch (...) {
          return std::current_exception();
        }
      },
      [this, command, plan, client, how, reply = std::move(reply)](Outcome outcome) mutable {
        --working_;
        // The outcome is opened inside answer(), so a carried exception is rethrown within its try
        // block. The result is moved out, which is fine because the work is called once.
        answer(
            command, plan, client, std::move(reply),
            [&]() -> Performed {
              if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
              return std::move(std::get<Performed>(outcome));
            },
            how);
      });
}

void AgentController::answer(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                             std::function<void(AgentWireResponse)> reply, const std::function<Performed()>& work,
                             Handling how) {
  // The agent waits for the answer alone: the log file, the sound, the
  // history entry and the notice follow it, in the same turn of the event
  // loop, so the next request still finds them done.
  auto mark = [&](std::string_view stage) {
    if (how.timed) times_.mark(stage);
  };
  Performed performed;
  try {
    performed = work();
  } catch (...) {
    // The entry is in the log before the reply goes out, while writing it to the disk comes after.
    recordLog(client, command, plan.target, std::nullopt, command.isRedacted(), AgentLogOutcome::failed);
    reply(failure(std::current_exception(), command.json, how.channel));
    mark("answered");
    saveLog();
    turnEnded(how);
    return;
  }
  // The background work collects its marks in the result, and they join the shared times here,
  // back on the GUI thread.
  if (how.timed) performed.marks.markIn(times_);
  recordLog(client, command, plan.target, performed.result.file, command.isRedacted(), AgentLogOutcome::done);
  // Files the agent chose a place for, or that went to the save folder, are left alone; one inside
  // the scratch root gets a sweep once its life is over. The extra second leaves a margin, as
  // removeScratch() keeps whatever is younger than the age it is given.
  if (auto root = scratchRoot(); root && performed.result.file && FilePath::isInside(*performed.result.file, root->string())) {
    QPointer<AgentController> self(this);
    QTimer::singleShot(scratchLife + std::chrono::seconds(1), this, [self] {
      if (self) self->removeScratch(scratchLife);
    });
  }
  reply(AgentWireResponse::success(performed.result, command.json));
  mark("answered");
  saveLog();
  mark("logged");
  if (performed.afterAnswer) performed.afterAnswer();
  const auto& action = command.action.value;
  // Reading the last capture and searching bring up no notice; the other actions do, with the
  // picture and the file if there is one.
  bool shows = !std::holds_alternative<AgentAction::Last>(action) && !std::holds_alternative<AgentAction::Search>(action);
  if (shows) {
    std::optional<std::filesystem::path> file;
    if (performed.result.file) file = std::filesystem::path(*performed.result.file);
    indicator().show(client, command, file, performed.picture);
    mark("shown");
  }
  // Comes last, as it is what lets the next request in.
  turnEnded(how);
}

// A search is answered in performAndAnswer() and a recording leaves in approved(), so neither
// arrives here and what remains for the last line is a pair. Errors thrown while preparing are
// caught by the caller.
AgentController::Work AgentController::perform(const AgentCommand& command, const AgentPlan& plan) {
  const auto& action = command.action.value;
  if (std::holds_alternative<AgentAction::Shot>(action) || std::holds_alternative<AgentAction::SameArea>(action))
    return screenshot(command, plan);
  if (const auto* last = std::get_if<AgentAction::Last>(&action)) return this->last(last->ocr, command, plan);
  if (const auto* edit = std::get_if<AgentAction::Edit>(&action)) return performEdit(edit->edit, command, plan);
  return performPair(command, plan);
}

std::filesystem::path AgentController::home() const { return uses_.paths.home; }


// Links are followed, so a link to a regular file counts. Folders, missing files and paths that
// cannot be examined do not.
bool AgentController::isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool AgentController::isRecentCapture(const std::string& path) const {
  // Resolves links and dots so that different spellings of one file can be matched. If that fails,
  // the path is used as it was given.
  auto resolved = [](const std::string& p) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(p, error);
    return error ? p : real.string();
  };
  return AgentEdits::isCaptureFile(path, recentPaths(), resolved);
}

// Both failures are thrown as types that failure() knows, so the agent gets their own messages.
// The marks are passed in because this also runs off the GUI thread, where times_ is not used.
void AgentController::writeImage(const QImage& image, const std::filesystem::path& file, ImageFormat format,
                                 double quality, double scale, StageMarks* marks) {
  auto encoded = ImageExporter::encode(image, format, quality, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) throw *error;
  if (marks) marks->mark("encoded");
  // The image is fully encoded before the file is touched, so an encoding error leaves no file
  // behind.
  if (auto error = ImageExporter::writeNew(std::get<QByteArray>(encoded), file))
    throw AgentFailure(AgentExitCode::failed, ImageExporter::message(*error));
  if (marks) marks->mark("written");
}

void AgentController::rememberCapture(const std::filesystem::path& file, CaptureKind kind, Date date,
                                      std::int64_t width, std::int64_t height) {
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = file.string();
  entry.kind = kind;
  entry.date = date;
  entry.pixelWidth = width;
  entry.pixelHeight = height;
  // The size is read from the disk, so the file has to be complete before this is called.
  entry.bytes = size(file);
  uses_.history.remember(entry);
}

std::vector<std::string> AgentController::recentPaths() const {
  std::vector<std::string> paths;
  for (const HistoryEntry& entry : uses_.history.history().entries) {
    paths.push_back(entry.path);
    // A copy counts as a recent capture just as the original does, so both paths are listed.
    if (entry.copyPath) paths.push_back(*entry.copyPath);
  }
  return paths;
}

}  // namespace pictrove
