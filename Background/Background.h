#pragma once
// The one way to run work off the GUI thread and have its answer back on it.
//
//   Background::run(Background::lane("History"), this,
//                   [entries] { return HistoryStore::encode(entries); },   // off the GUI thread
//                   [this](Encoded encoded) { saved(encoded); });           // on it, if `this` lives
//
// - Where: `Background::pool()` runs jobs side by side; `Background::lane(name)`
//   runs one job at a time, in the order given (a file rewritten by turns, a
//   connection used by one thread). A lane that may block long (the secret
//   store, a server) holds up only itself.
// - The owner: a QObject, or a `Background::Owner` member for other classes.
//   Its end asks the work to stop and drops the answer: `then` runs on the GUI
//   thread only while the owner lives and the job wasn't cancelled.
// - The work takes copies and never touches its owner. It may take a
//   `Background::Token`: stop is requested when the owner ends, the job is
//   cancelled or the application quits; work that reads gives up, work that
//   writes finishes what it started. It must not throw.
// - At quit, `Background::Shutdown` (made in main) asks every job to stop and
//   waits up to its bound for the lanes and the pool.
// - Never wait for an answer on the GUI thread: no nested event loop, no
//   spinning; carry on in `then`.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <QObject>
#include <QPointer>

namespace pictrove::Background {

namespace detail {
struct OwnerState;
struct JobState;
}  // namespace detail

// A serial lane by name, or the shared pool.
struct Where {
  std::string lane;  // empty: the pool
};
inline Where pool() { return {}; }
inline Where lane(std::string name) { return {std::move(name)}; }

// For owners that are not QObjects: a member made and ended on the GUI
// thread. Its end stops the work given for its owner and drops the answers.
class Owner {
 public:
  Owner();
  ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  // As its end does, for the work given so far; later work goes on as usual.
  void cancelAll();

 private:
  friend struct detail::JobState;
  std::shared_ptr<detail::OwnerState> state_;
};

// What the work sees of its job, on the thread it runs on.
class Token {
 public:
  bool stopRequested() const { return stop_.stop_requested(); }
  std::stop_token stopToken() const { return stop_; }
  // Runs `f` on the GUI thread while the owner lives (progress, partial
  // results); the answer comes after everything posted before it.
  void post(std::function<void()> f) const;

 private:
  friend struct detail::JobState;
  Token(std::stop_token stop, std::shared_ptr<detail::JobState> job) : stop_(std::move(stop)), job_(std::move(job)) {}
  std::stop_token stop_;
  std::shared_ptr<detail::JobState> job_;
};

// Who owns a job: a QObject (given on its thread) or an Owner.
class Guard {
 public:
  Guard(QObject* object) : object_(object) {}
  Guard(Owner& owner) : owner_(&owner) {}

 private:
  friend struct detail::JobState;
  QObject* object_ = nullptr;
  Owner* owner_ = nullptr;
};

// A job given: cancel it (the stop is asked and the answer dropped), stop it
// (the stop is asked and the answer, saying how the work ended, still comes),
// or ask whether its answer is still to come. Copies name the same job;
// dropping them changes nothing.
class Job {
 public:
  Job() = default;
  explicit Job(std::shared_ptr<detail::JobState> state) : state_(std::move(state)) {}
  void cancel();
  void stop();
  // A stop was asked of it, by any of the ways above, its owner's end or quit.
  bool stopRequested() const;
  bool pending() const;  // GUI thread

 private:
  std::shared_ptr<detail::JobState> state_;
};

// Made in main right after the application: its end, after everything made
// later is gone, asks all work to stop and waits up to `bound`; work still
// running then ends with the process, which leaves at once with `status`.
// The stop is already asked as the event loop ends (aboutToQuit).
class Shutdown {
 public:
  explicit Shutdown(std::chrono::milliseconds bound);
  ~Shutdown();
  Shutdown(const Shutdown&) = delete;
  Shutdown& operator=(const Shutdown&) = delete;
  int status = 0;

 private:
  std::chrono::milliseconds bound_;
  QMetaObject::Connection quitting_;
};

// Work that keeps a thread of its own for as long as it runs (an encoder fed
// through a whole recording), so that it holds up no lane and no place in
// the pool. It owns what it uses, so its giver may stop waiting for it and
// leave it running where what it waits on doesn't answer (a stalled disk);
// at quit it is waited for up to the bound like the lanes, then ends with
// the process. It needs no event loop and answers nothing; the token is
// stopped at quit. False, with nothing run, when no thread can be made.
[[nodiscard]] bool runOnItsOwn(const std::string& name, std::function<void(std::stop_token)> work);

// Asks every job, now and until this returns, to stop, and waits up to
// `bound` for the lanes and the pool to run dry. False when work still runs.
bool stopAll(std::chrono::milliseconds bound);

// The answer that held the GUI thread longest since the last call, by the
// name of its `then`, and for how long; none when none ran. For the stall
// notes, which otherwise name only the object answers come through.
struct SlowestAnswer {
  std::string then;
  std::chrono::milliseconds took{0};
};
std::optional<SlowestAnswer> slowestAnswer();

namespace detail {

struct OwnerState {
  std::stop_source stop;
  bool ended = false;  // GUI thread only
};

struct JobState : std::enable_shared_from_this<JobState> {
  explicit JobState(Guard guard);
  ~JobState();
  std::stop_source stop;
  QPointer<QObject> object;  // GUI thread only
  bool ownedByObject = false;
  std::shared_ptr<OwnerState> owner;
  bool cancelled = false;  // GUI thread only
  bool answered = false;   // GUI thread only
  std::optional<std::stop_callback<std::function<void()>>> ownerEnded, quitting;
  QMetaObject::Connection destroyed;

  bool wanted() const;  // GUI thread
  Token token() { return Token(stop.get_token(), shared_from_this()); }
};

void start(const Where& where, std::function<void()> task);
// Runs `answer` on the GUI thread, after what was posted before it.
void toGuiThread(std::function<void()> answer);
// How long an answer of `then`'s type held the GUI thread.
void answered(const std::type_info& then, std::chrono::steady_clock::duration took);
std::shared_ptr<JobState> begin(Guard guard);
// The GUI thread's side of a job's end (whether or not `then` ran).
void finish(JobState& job);

template <class Work>
decltype(auto) call(Work& work, const std::shared_ptr<JobState>& job) {
  if constexpr (std::is_invocable_v<Work&, const Token&>) return work(job->token());
  else return work();
}

}  // namespace detail

// Runs `work` where said; `then(answer)` (or `then()` for work that returns
// nothing) on the GUI thread if the owner still lives.
template <class Work, class Then>
Job run(const Where& where, Guard owner, Work work, Then then) {
  auto job = detail::begin(owner);
  // Copyable for the thread pool; the work and the answer move through it.
  auto task = std::make_shared<std::pair<Work, Then>>(std::move(work), std::move(then));
  detail::start(where, [job, task] {
    auto& [work, then] = *task;
    using Answer = decltype(detail::call(work, job));
    if constexpr (std::is_void_v<Answer>) {
      detail::call(work, job);
      detail::toGuiThread([job, task] {
        const auto began = std::chrono::steady_clock::now();
        if (job->wanted()) task->second();
        detail::finish(*job);
        detail::answered(typeid(Then), std::chrono::steady_clock::now() - began);
      });
    } else {
      auto answer = std::make_shared<std::decay_t<Answer>>(detail::call(work, job));
      detail::toGuiThread([job, task, answer] {
        const auto began = std::chrono::steady_clock::now();
        if (job->wanted()) task->second(std::move(*answer));
        detail::finish(*job);
        detail::answered(typeid(Then), std::chrono::steady_clock::now() - began);
      });
    }
  });
  return Job(job);
}

// Work nobody waits for (a file written by turns on its lane); it still sees
// the stop asked at quit.
template <class Work>
void run(const Where& where, Work work) {
  auto task = std::make_shared<Work>(std::move(work));
  auto job = detail::begin(Guard(static_cast<QObject*>(nullptr)));
  detail::start(where, [job, task] { detail::call(*task, job); });
}

}  // namespace pictrove::Background
