/*
 * Carries out one sync run against a server and returns the new state. run() makes the folders
 * ready, merges the settings, pulls other computers' records and then publishes this one's; the
 * steps share one Input and one Output. An error that ends the run travels as a thrown Failure,
 * and run() still returns what was done until then. Transfers go through SyncLanes, whose jobs
 * write to their own slots; the state is changed after they have ended. Tags link the steps:
 * pull() stores them, and publish() makes its writes conditional on them.
 */
#include "App/Sync/SyncCycle.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <system_error>
#include <variant>

#include "Core/Base/PrivateDirectory.h"
#include "Core/Sync/HistorySync.h"
#include "Core/Sync/PreferenceSync.h"
#include "Core/Sync/SettingsSync.h"
#include "App/Sync/SyncLanes.h"

namespace pictrove::SyncCycle {

namespace {

namespace fs = std::filesystem;

constexpr const char* settingsPath = "Pictrove/settings.json";
constexpr const char* capturesFolder = "Pictrove/captures";
constexpr const char* filesRoot = "Pictrove/files";

struct Failure {
  SyncServerError error;
};

// Ends the run with the error.
void check(std::optional<SyncServerError> error) {
  if (error) throw Failure{*error};
}

std::string recordName(const Uuid& id) { return id.string() + ".json"; }

std::optional<Uuid> idOfRecord(const std::string& name) {
  constexpr std::string_view suffix = ".json";
  if (!name.ends_with(suffix)) return std::nullopt;
  auto id = Uuid::parse(std::string_view(name).substr(0, name.size() - suffix.size()));
  // Only the canonical spelling names a record.
  if (!id || recordName(*id) != name) return std::nullopt;
  return id;
}

// The last part of a name from elsewhere; none for "", "." and "..".
std::optional<std::string> lastPart(const std::string& name) {
  // Gives "b.png" for "a/b.png", and the whole name when it has no slash. With no slash left, a
  // path built from it stays right inside the record's folder.
  std::string part = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  if (part.empty() || part == "." || part == "..") return std::nullopt;
  return part;
}

class Run {
 public:
  Run(SyncServer& server, Input& input, Output& output) : server_(server), in_(input), out_(output) {}

  void settings() {
    std::string body, tag;
    WriteCondition condition;
    SyncDocument remote;
    bool repair = false;
    auto error = call(server_.read(settingsPath, settingsLimit, body, tag));
    if (error == SyncServerError::notFound) {
      // No document yet: remote stays empty, and the write may only create. If another computer
      // creates one first, the write is refused instead of replacing it.
      condition.ifNoneMatch = true;
    } else {
      check(error);
      // A conditional write needs the tag; a server that gives none can't be
      // written safely.
      if (tag.empty()) throw Failure{SyncServerError::badAnswer};
      condition.ifMatch = tag;
      if (auto read = SyncDocument::read(body)) {
        remote = std::move(*read);
      } else {
        // A document cut short by a failed write: every computer keeps its
        // whole document, so writing ours over exactly this version loses
        // nothing that the others don't put back when they next merge.
        repair = true;
      }
    }
    SettingsSync::LocalState local{out_.state.document, out_.state.lastFields};
    SettingsSync::noteChange(local, in_.settings, in_.now(), in_.device);
    SyncDocument merged = SyncDocument::merge(local.document, remote);
    out_.state.document = merged;
    CapturePreferences applied = PreferenceSync::apply(merged, in_.settings);
    // adopt is set only when the merge gives settings that differ from the present ones; otherwise
    // the caller has nothing to take over.
    if (!(applied == in_.settings)) out_.adopt = applied;
    out_.state.lastFields = PreferenceSync::fields(applied);
    // Nothing to write when the server's document already says the same. With repair, remote is
    // merely empty, so the comparison proves nothing and the write goes ahead.
    if (merged == remote && !repair) return;
    std::string written;
    auto saved = call(server_.write(settingsPath, merged.text(), condition, written));
    // Another write came between our read and this one. The merged document is kept in the state,
    // and the next run merges it with the newer version.
    if (saved == SyncServerError::changed) {
      out_.runAgain = true;
      return;
    }
    // The folder it goes in is gone (WebDAV answers 409): made again next run.
    if (saved == SyncServerError::notFound) throw Failure{SyncServerError::zoneNotFound};
    check(saved);
  }

  void pull(bool withFiles) {
    std::map<std::string, std::string> listing;
    listFolder(listing);
    // seen has the tags of the last run and now collects those of this listing; another computer's
    // record is read when the two differ.
    SyncLocalState::Tags seen = out_.state.tags(), now;
    std::set<Uuid> listed;
    struct Wanted {
      std::string name;
      Uuid id;
      bool done = false;
      std::optional<SyncServerError> error;
      std::string body;
    };
    std::vector<Wanted> wanted;
    for (const auto& [name, tag] : listing) {
      auto id = idOfRecord(name);
      if (!id) continue;
      listed.insert(*id);
      // Our own tags are noted as well, because publish() uses them as conditions for its writes.
      now[name] = tag;
      if (out_.state.published.count(*id)) continue;  // ours: only we write it
      auto old = seen.find(name);
      // An empty tag can't show that a record is unchanged, so such a record is read again.
      if (old != seen.end() && old->second == tag && !tag.empty()) continue;
      Wanted record;
      record.name = name;
      record.id = *id;
      wanted.push_back(std::move(record));
    }
    SyncLanes::run(server_, wanted.size(), [&](SyncServer& server, std::size_t i) {
      std::string readTag;
      Wanted& record = wanted[i];
      record.error = server.read(std::string(capturesFolder) + "/" + record.name, recordLimit, record.body, readTag);
      record.done = true;
      return !record.error || record.error == SyncServerError::notFound || record.error == SyncServerError::tooLarge;
    });
    std::vector<SyncedCapture> saved;
    for (auto& record : wanted) {
      // Only after an error that ends the run, which comes first in order.
      if (!record.done) throw Failure{SyncServerError::unreachable};
      auto error = call(record.error);
      if (error == SyncServerError::notFound) {
        // Deleted between the listing and the read: taken out of listed, it counts as deleted
        // below.
        now.erase(record.name);
        listed.erase(record.id);
        continue;
      }
      if (error == SyncServerError::tooLarge) continue;  // skipped like any unreadable record
      check(error);
      auto capture = SyncedCapture::read(record.body);
      // A skipped record keeps its tag in now, so it isn't read again until the tag changes. One
      // that bears our own device isn't another computer's and is left out too.
      if (!capture || capture->id != record.id || capture->device == in_.device) continue;
      saved.push_back(*capture);
    }
    // A record gone from a complete listing was deleted.
    std::vector<Uuid> deleted;
    for (const auto& [id, capture] : out_.state.remote)
      if (!listed.count(id)) deleted.push_back(id);
    for (const auto& id : deleted) {
      std::error_code ignored;
      fs::remove_all(in_.filesFolder / id.string(), ignored);
    }
    out_.state.remote = HistorySync::applyRemote(out_.state.remote, saved, deleted, in_.device);
    // Stored only after the reads went through, since a tag saved earlier would make the next run
    // skip a record it never got. The downloads come last, so their errors don't undo the records.
    out_.state.setTags(now);
    if (withFiles) fetchFiles();
  }

  void publish(bool withFiles) {
    std::vector<HistoryEntry> entries = in_.history;
    std::map<Uuid, fs::path> files;
    for (auto& entry : entries) {
      auto file = entry.existingURL([](const std::string& path) {
        std::error_code ignored;
        return fs::is_regular_file(path, ignored);
      });
      if (!file) continue;
      files[entry.id] = *file;
      // Filled in from the disk when the history lacks it, so that the choice of files under the
      // cap has a size to go by.
      if (!entry.bytes) {
        std::error_code sizeError;
        auto size = fs::file_size(*file, sizeError);
        if (!sizeError) entry.bytes = std::int64_t(size);
      }
    }
    std::set<Uuid> withFile;
    if (withFiles)
      for (const auto& id : HistorySync::filesToSync(entries, in_.preferences.capBytes()))
        if (files.count(id)) withFile.insert(id);
    auto records = HistorySync::records(entries, in_.device, in_.deviceName, withFile);
    auto changes = HistorySync::changes(records, out_.state.published);
    SyncLocalState::Tags tags = out_.state.tags();
    struct Sending {
      SyncedCapture capture;
      std::string name;
      std::optional<std::string> filePart;
      const fs::path* file = nullptr;
      bool hadFile = false;
      WriteCondition condition;
      bool done = false;
      bool fileGone = false;
      bool atWrite = false;
      std::optional<SyncServerError> error;
      std::string tag;
    };
    std::vector<Sending> sending;
    for (auto& capture : changes.save) {
      Sending one;
      one.capture = capture;
      one.name = recordName(capture.id);
      auto previous = out_.state.published.find(capture.id);
      one.hadFile = previous != out_.state.published.end() && previous->second.hasFile;
      one.filePart = lastPart(capture.fileName);
      // A record promises a file only if there is one to send and a name to send it under.
      if (one.capture.hasFile && !one.filePart) one.capture.hasFile = false;
      if (auto file = files.find(capture.id); file != files.end()) one.file = &file->second;
      if (one.capture.hasFile && !one.file) one.capture.hasFile = false;
      auto known = tags.find(one.name);
      // A known tag lets the write replace just that version. Without one, a record never
      // published may only be created, and one published before is written with no condition.
      if (known != tags.end() && !known->second.empty()) one.condition.ifMatch = known->second;
      else if (previous == out_.state.published.end()) one.condition.ifNoneMatch = true;
      sending.push_back(std::move(one));
    }
    // Each record's file goes before the record itself, on the same lane.
    SyncLanes::run(server_, sending.size(), [&](SyncServer& server, std::size_t i) {
      Sending& one = sending[i];
      std::string folder = std::string(filesRoot) + "/" + one.capture.id.string();
      one.done = true;
      if (one.capture.hasFile) {
        if ((one.error = server.makeFolder(folder))) return false;
        one.error = server.upload(folder + "/" + *one.filePart, *one.file);
        if (one.error == SyncServerError::notFound) {
          one.fileGone = true;  // the file went meanwhile: offered again next run
          one.error.reset();
          return true;
        }
        if (one.error) return false;
      } else if (one.hadFile) {
        server.remove(folder + "/");
      }
      // Tells a refused write of the record from the same error met while sending its file.
      one.atWrite = true;
      one.error = server.write(std::string(capturesFolder) + "/" + one.name, one.capture.text(), one.condition, one.tag);
      return !one.error || one.error == SyncServerError::changed;
    });
    // What was done is remembered even when a record failed; the first
    // failure then ends the run.
    std::optional<Failure> failed;
    for (auto& one : sending) {
      if (!one.done || one.fileGone) continue;
      try {
        // call() throws on a refused login; caught inside the loop, that doesn't keep the other
        // results from being noted.
        auto error = call(one.error);
        if (error == SyncServerError::changed && one.atWrite) {
          // Ours, changed under us (a write that failed half way): forget the
          // tag so that a run straight after writes it over.
          tags.erase(one.name);
          out_.runAgain = true;
          continue;
        }
        check(error);
        if (one.tag.empty()) tags.erase(one.name);
        else tags[one.name] = one.tag;
        // Keeps the record as sent, with hasFile as corrected above, so that the next run compares
        // its records with what the server really has.
        out_.state.published[one.capture.id] = one.capture;
      } catch (const Failure& failure) {
        if (!failed) failed = failure;
      }
    }
    // Stored before the throw, so the tags of what did succeed aren't lost. The withdrawals below
    // wait for a run in which no save failed.
    out_.state.setTags(tags);
    if (failed) throw *failed;
    remove(changes.remove);
    // Records queued for withdrawal before sync was switched back on, and
    // not published again, go now.
    if (out_.state.unpublished) {
      std::vector<Uuid> stale;
      for (const auto& text : *out_.state.unpublished)
        if (auto id = Uuid::parse(text); id && !out_.state.published.count(*id)) stale.push_back(*id);
      remove(stale);
      out_.state.unpublished.reset();
    }
  }

  void withdraw() {
    // Copied first, as remove() erases from published while it works.
    std::vector<Uuid> ids;
    for (const auto& [id, capture] : out_.state.published) ids.push_back(id);
    remove(ids);
    out_.state.remote.clear();
    std::error_code ignored;
    fs::remove_all(in_.filesFolder, ignored);
  }

  // Deletes the records of the ids, confirmed ones leave "published" and
  // "unpublished".
  void remove(const std::vector<Uuid>& ids) {
    SyncLocalState::Tags tags = out_.state.tags();
    for (const auto& id : ids) {
      auto error = call(server_.remove(std::string(capturesFolder) + "/" + recordName(id)));
      // A record already gone counts as removed. With changed, the id stays in published, so a
      // later run can try again.
      if (error && error != SyncServerError::notFound) {
        if (error == SyncServerError::changed) continue;
        check(error);
      }
      // The record goes first, so other computers don't find one whose file is already missing.
      server_.remove(std::string(filesRoot) + "/" + id.string() + "/");
      out_.state.published.erase(id);
      tags.erase(recordName(id));
      if (out_.state.unpublished) std::erase(*out_.state.unpublished, id.string());
    }
    out_.state.setTags(tags);
  }

  void withdrawUnpublished() {
    if (!out_.state.unpublished) return;
    std::vector<Uuid> ids;
    std::vector<std::string> unreadable;
    for (const auto& text : *out_.state.unpublished) {
      if (auto id = Uuid::parse(text)) ids.push_back(*id);
    }
    // Names that are no ids can never be deleted: drop them.
    std::erase_if(*out_.state.unpublished, [](const std::string& text) { return !Uuid::parse(text); });
    remove(ids);
    if (out_.state.unpublished->empty()) out_.state.unpublished.reset();
  }

  void prepareZone() {
    if (out_.state.zoneReady) return;
    check(call(server_.makeFolder("Pictrove")));
    check(call(server_.makeFolder(capturesFolder)));
    check(call(server_.makeFolder(filesRoot)));
    // Set only once the three folders are there; a failure leaves it false, and the next run goes
    // through them again.
    out_.state.zoneReady = true;
  }

 private:
  // Every answer but a refused login says the account works.
  std::optional<SyncServerError> call(std::optional<SyncServerError> error) {
    if (error == SyncServerError::noAccount) {
      out_.accountAvailable = false;
      throw Failure{*error};
    }
    // With unreachable or notSet nothing was learnt about the account, so the flag keeps its
    // value. call() writes to the output, which is why the lanes just store their errors and leave
    // this to the loops after them.
    if (!error || (error != SyncServerError::unreachable && error != SyncServerError::notSet))
      out_.accountAvailable = true;
    return error;
  }

  void listFolder(std::map<std::string, std::string>& listing) {
    auto error = call(server_.list(capturesFolder, listing));
    // A missing folder must not pass for an empty one: pull() would take the other computers'
    // records for deleted and remove their files.
    if (error == SyncServerError::notFound) throw Failure{SyncServerError::zoneNotFound};
    check(error);
  }

  struct Fetched {
    bool done = false;
    std::optional<SyncServerError> error;
    std::optional<SyncFileError> fileError;
  };

  // Downloads the files of other computers' captures that are missing here,
  // within the run's budget and while the disk keeps room. A file this disk
  // refuses is skipped and reported; only the server's errors end the run.
  void fetchFiles() {
    std::vector<const SyncedCapture*> captures;
    for (const auto& [id, capture] : out_.state.remote)
      if (capture.hasFile && !in_.unwritable.count(id)) captures.push_back(&capture);
    std::vector<Fetched> fetched(captures.size());
    std::atomic<std::int64_t> budget{in_.downloadBudget};
    std::atomic<bool> noRoom{false};
    SyncLanes::run(server_, captures.size(), [&](SyncServer& server, std::size_t i) {
      fetchFile(server, *captures[i], fetched[i], budget, noRoom);
      fetched[i].done = true;
      // An error that concerns one file, such as notFound, lets the others go on; a lack of room
      // or one of these three stops the lanes.
      auto error = fetched[i].error;
      return !noRoom.load() && error != SyncServerError::unreachable && error != SyncServerError::storageFull &&
             error != SyncServerError::noAccount;
    });
    // Disk errors are gathered before the loop that may throw, so they are reported even when the
    // server ends the run.
    for (std::size_t i = 0; i < fetched.size(); ++i)
      if (fetched[i].done && fetched[i].fileError) out_.unwritable.emplace_back(captures[i]->id, *fetched[i].fileError);
    out_.stoppedForSpace = noRoom.load();
    for (const auto& one : fetched) {
      if (!one.done) break;  // after an error that ends the run
      auto got = call(one.error);
      if (got == SyncServerError::unreachable || got == SyncServerError::storageFull) throw Failure{*got};
    }
  }

  std::int64_t keepFree(const fs::space_info& disk) const {
    if (in_.keepFree) return *in_.keepFree;
    // A twentieth of the disk, up to 1 GB: 500 MB on a 10 GB disk, 1 GB from 20 GB on.
    return std::min<std::int64_t>(1'000'000'000, std::int64_t(disk.capacity / 20));
  }

  // One file; nothing when it is here already or can't be.
  void fetchFile(SyncServer& server, const SyncedCapture& capture, Fetched& one, std::atomic<std::int64_t>& budget,
                 std::atomic<bool>& noRoom) const {
    auto target = localFile(in_.filesFolder, capture);
    if (!target) return;
    std::error_code error;
    // The recorded size is the test for being here already; a file of another size is downloaded
    // again.
    if (capture.bytes && fs::is_regular_file(*target, error) && fs::file_size(*target, error) == std::uint64_t(*capture.bytes))
      return;
    // What the record says it weighs, and never more than a file may.
    const std::int64_t expected = capture.bytes && *capture.bytes >= 0 && *capture.bytes <= HistorySync::perFileLimit
                                      ? *capture.bytes
                                      : HistorySync::perFileLimit;
    // fetch_sub takes the share and returns the value before it, so two lanes can't spend the same
    // bytes. With 70 left, a file of 80 sees 70, too little, and puts its 80 back.
    if (budget.fetch_sub(expected) < expected) {
      budget += expected;  // left for a later run
      return;
    }
    std::int64_t spent = expected;
    // Replaces the estimate with the real cost: 30 taken and 25 spent gives 5 back, and nothing
    // spent gives back all 30.
    auto settle = [&] { budget += expected - spent; };
    error = PrivateDirectory::makeMissing(target->parent_path());
    if (error) {
      one.fileError = syncFileError(error.value());
      spent = 0;
      return settle();
    }
    // A folder that is a link would lead the download elsewhere, so nothing is written through it.
    if (fs::is_symlink(target->parent_path(), error)) {
      spent = 0;
      return settle();
    }
    // The file must fit on top of the reserve from keepFree(). noRoom also stops the other lanes
    // and ends up in stoppedForSpace.
    if (auto disk = fs::space(target->parent_path(), error);
        !error && std::int64_t(disk.available) < expected + keepFree(disk)) {
      noRoom = true;
      spent = 0;
      return settle();
    }
    // Named by the record's id: any legal file name fits beside it.
    fs::path part = target->parent_path() / ("." + capture.id.string() + ".part");
    std::string remotePath = std::string(filesRoot) + "/" + capture.id.string() + "/" + target->filename().string();
    if (auto got = server.download(remotePath, HistorySync::perFileLimit, part)) {
      if (auto* disk = std::get_if<SyncFileError>(&*got)) one.fileError = *disk;
      else one.error = std::get<SyncServerError>(*got);
      spent = 0;
      return settle();
    }
    if (auto size = fs::file_size(part, error); !error) spent = std::int64_t(size);
    settle();
    // Both names are in one folder, so the final name shows up only with the complete file behind
    // it.
    fs::rename(part, *target, error);
    if (error) {
      one.fileError = syncFileError(error.value());
      fs::remove(part, error);
    }
  }

  SyncServer& server_;
  Input& in_;
  Output& out_;
};

}  // namespace

// Says where the file belongs, whether or not it is there yet; none if the name has no usable last
// part.
std::optional<fs::path> localFile(const fs::path& filesFolder, const SyncedCapture& capture) {
  auto part = lastPart(capture.fileName);
  if (!part) return std::nullopt;
  return filesFolder / capture.id.string() / *part;
}

Output run(SyncServer& server, Input input) {
  Output out;
  // The steps work on this copy, which goes back to the caller after a failure too.
  out.state = input.state;
  Run run(server, input, out);
  try {
    if (input.withdrawOnly) {
      run.withdrawUnpublished();
      return out;
    }
    run.prepareZone();
    if (input.preferences.syncsSettings()) run.settings();
    if (input.preferences.syncsHistoryList()) {
      // pull() comes first, as its listing gives publish() the current tags of our own records.
      run.pull(input.preferences.syncsHistoryFiles());
      run.publish(input.preferences.syncsHistoryFiles());
    } else if (!out.state.published.empty() || !out.state.remote.empty()) {
      run.withdraw();
    }
    out.state.lastSync = input.now();
  } catch (const Failure& failure) {
    out.error = failure.error;
    // The folder on the server is gone, and what was published counts as gone with it: the next
    // run makes the folders and sends the records as new.
    if (failure.error == SyncServerError::zoneNotFound) {
      out.state.zoneReady = false;
      out.state.changeToken.reset();
      out.state.published.clear();
    }
  }
  return out;
}

}  // namespace pictrove::SyncCycle
