#include "Background/Background.h"

#include <cxxabi.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace pictrove::Background {

namespace {

using Clock = std::chrono::steady_clock;

// Never destroyed: workers may still post to it while the process ends.
struct Workers {
  std::mutex mutex;
  QThreadPool pool;
  // Long work, a thread each, made for it (so also in a child made by fork):
  // how many still run.
  std::mutex ownMutex;
  std::condition_variable ownEnded;
  int ownRunning = 0;
  std::map<std::string, std::unique_ptr<QThreadPool>> lanes;
  std::stop_source quit;

  Workers() {
    // Pool work may wait on a decoder or a disk as well as compute.
    pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
  }

  QThreadPool& place(const Where& where) {
    if (where.lane.empty()) return pool;
    std::lock_guard lock(mutex);
    auto& lane = lanes[where.lane];
    if (!lane) {
      lane = std::make_unique<QThreadPool>();
      lane->setMaxThreadCount(1);
    }
    return *lane;
  }

  std::stop_token quitToken() {
    std::lock_guard lock(mutex);
    return quit.get_token();
  }

  std::vector<QThreadPool*> all() {
    std::lock_guard lock(mutex);
    std::vector<QThreadPool*> out{&pool};
    for (auto& [name, lane] : lanes) out.push_back(lane.get());
    return out;
  }
};

Workers& workers() {
  static Workers* value = new Workers;
  return *value;
}

// A QObject on the GUI thread that the answers are posted to; never
// destroyed, so a worker never posts to an object that is gone.
QObject* guiThread() {
  static QObject* value = [] {
    auto* object = new QObject;
    object->setObjectName(QStringLiteral("Background answers"));  // as the stall notes name it
    object->moveToThread(QCoreApplication::instance()->thread());
    return object;
  }();
  return value;
}

std::function<void()> requester(std::stop_source source) {
  return [source]() mutable { source.request_stop(); };
}

}  // namespace

Owner::Owner() : state_(std::make_shared<detail::OwnerState>()) {}

Owner::~Owner() {
  state_->ended = true;
  state_->stop.request_stop();
}

void Owner::cancelAll() {
  state_->ended = true;
  state_->stop.request_stop();
  state_ = std::make_shared<detail::OwnerState>();
}

void Token::post(std::function<void()> f) const {
  detail::toGuiThread([job = job_, f = std::move(f)] {
    if (job->wanted()) f();
  });
}

void Job::cancel() {
  if (!state_) return;
  state_->cancelled = true;
  state_->stop.request_stop();
}

void Job::stop() {
  if (state_) state_->stop.request_stop();
}

bool Job::stopRequested() const { return state_ && state_->stop.stop_requested(); }

bool Job::pending() const { return state_ && state_->wanted() && !state_->answered; }

Shutdown::Shutdown(std::chrono::milliseconds bound) : bound_(bound) {
  quitting_ = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
    std::lock_guard lock(workers().mutex);
    workers().quit.request_stop();
  });
}

Shutdown::~Shutdown() {
  QObject::disconnect(quitting_);
  if (stopAll(bound_)) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

bool runOnItsOwn(const std::string& name, std::function<void(std::stop_token)> work) {
  Workers& w = workers();
  {
    std::lock_guard lock(w.ownMutex);
    ++w.ownRunning;
  }
  auto ended = [&w] {
    {
      std::lock_guard lock(w.ownMutex);
      --w.ownRunning;
    }
    w.ownEnded.notify_all();
  };
  try {
    // Counted here and waited for at quit, so nobody joins it.
    std::thread([work = std::move(work), name = name.substr(0, 15), quit = w.quitToken(), ended] {
      pthread_setname_np(pthread_self(), name.c_str());
      // Counted out however the work ends, so a quit never waits for a thread gone.
      struct Ends {
        const decltype(ended)& done;
        ~Ends() { done(); }
      } ends{ended};
      work(quit);
    }).detach();
  } catch (const std::system_error&) {
    ended();
    return false;
  }
  return true;
}

bool stopAll(std::chrono::milliseconds bound) {
  Workers& w = workers();
  {
    std::lock_guard lock(w.mutex);
    w.quit.request_stop();
  }
  const auto deadline = Clock::now() + bound;
  bool done = true;
  for (QThreadPool* pool : w.all()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    done = pool->waitForDone(int(std::max<long long>(0, left.count()))) && done;
  }
  {
    std::unique_lock lock(w.ownMutex);
    done = w.ownEnded.wait_until(lock, deadline, [&w] { return w.ownRunning == 0; }) && done;
  }
  // Work given from here on runs as usual (tests go on in the same process).
  std::lock_guard lock(w.mutex);
  w.quit = std::stop_source();
  return done;
}

namespace detail {

JobState::JobState(Guard guard) {
  if (guard.object_) {
    object = guard.object_;
    ownedByObject = true;
    destroyed = QObject::connect(guard.object_, &QObject::destroyed, requester(stop));
  }
  if (guard.owner_) {
    owner = guard.owner_->state_;
    ownerEnded.emplace(owner->stop.get_token(), requester(stop));
  }
  quitting.emplace(workers().quitToken(), requester(stop));
}

JobState::~JobState() = default;

bool JobState::wanted() const {
  if (cancelled) return false;
  if (ownedByObject && !object) return false;
  return !owner || !owner->ended;
}

std::shared_ptr<JobState> begin(Guard guard) {
  guiThread();  // made on the GUI thread when it gives the first job
  return std::make_shared<JobState>(guard);
}

void start(const Where& where, std::function<void()> task) {
  QThreadPool& place = workers().place(where);
  if (!where.lane.empty()) {
    // The lane's name shows in a debugger and in /proc.
    task = [task = std::move(task), name = where.lane.substr(0, 15)] {
      pthread_setname_np(pthread_self(), name.c_str());
      task();
    };
  }
  place.start(std::move(task));
}

void toGuiThread(std::function<void()> answer) {
  QMetaObject::invokeMethod(guiThread(), std::move(answer), Qt::QueuedConnection);
}

void finish(JobState& job) {
  job.answered = true;
  if (job.destroyed) QObject::disconnect(job.destroyed);
}

namespace {
// GUI thread only.
const std::type_info* slowest = nullptr;
std::chrono::steady_clock::duration slowestTook{};
}  // namespace

void answered(const std::type_info& then, std::chrono::steady_clock::duration took) {
  if (slowest != nullptr && took <= slowestTook) return;
  slowest = &then;
  slowestTook = took;
}

}  // namespace detail

std::optional<SlowestAnswer> slowestAnswer() {
  if (detail::slowest == nullptr) return std::nullopt;
  SlowestAnswer answer;
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(detail::slowest->name(), nullptr, nullptr, &status),
                                              std::free);
  answer.then = status == 0 && name ? name.get() : detail::slowest->name();
  answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(detail::slowestTook);
  detail::slowest = nullptr;
  detail::slowestTook = {};
  return answer;
}

}  // namespace pictrove::Background
