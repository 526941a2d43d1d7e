/*
 * Checks how GitRepositoryReader finds the repository around a folder, and its branch or short
 * commit, from .git entries and the text of HEAD. The reader sees the disk only through two
 * functions it is given. FakeTree supplies them from memory and logs the paths tried, while the
 * GitRepositories tests use real folders and take git's own answers as the expected values, or are
 * skipped where git does not run. The last test covers which identifiers count as browsers and
 * which addresses are kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Core/SendToAgent/BrowserAddress.h"
#include "Core/SendToAgent/GitRepositoryReader.h"
#include "tests/Core/SendToAgent/ChildProcess.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Head = std::pair<std::optional<std::string>, std::optional<std::string>>;

// A Head is the branch and then the commit. At most one is set, and both stay empty when the text
// cannot be used.
TEST(GitRepositoryReader, ParsesHead) {
  const std::string sha = "0123456789abcdef0123456789ABCDEF01234567";
  struct Case {
    std::string text;
    Head expected;
  };
  // Only the refs/heads/ prefix is removed, so a remote ref keeps its full name. A commit needs at
  // least seven hex digits and is cut to seven: "abcdef" has six and gives nothing, and a single g
  // among forty characters rejects the whole text.
  const Case cases[] = {
      {"ref: refs/heads/feature/login\n", {"feature/login", std::nullopt}},
      {"ref:refs/heads/main", {"main", std::nullopt}},
      {"  ref: \trefs/remotes/origin/main \n", {"refs/remotes/origin/main", std::nullopt}},
      {"ref:", {}},
      {"ref: refs/heads/", {}},
      {sha + "\n", {std::nullopt, "0123456"}},
      {"abcdef", {}},
      {"abcdef0", {std::nullopt, "abcdef0"}},
      {sha.substr(0, 39) + "g", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(GitRepositoryReader::parseHead(c.text), c.expected) << c.text;
}

// An in-memory file tree: folders, files with text, and a log of the paths asked about.
struct FakeTree {
  std::map<std::string, std::optional<std::string>> entries;  // nullopt: a folder
  // Filled by isDirectory alone; reads of file text are not logged.
  std::vector<std::string> asked;

  // The answer has three states: true for a folder, false for a file and nullopt for nothing
  // there. The reader needs the difference because .git may be either a folder or a file.
  GitRepositoryReader::IsDirectory isDirectory() {
    return [this](const std::string& path) -> std::optional<bool> {
      asked.push_back(path);
      auto it = entries.find(path);
      if (it == entries.end()) return std::nullopt;
      return !it->second.has_value();
    };
  }
  // A folder and a missing path both read as nullopt.
  GitRepositoryReader::ReadFile readFile() {
    return [this](const std::string& path) -> std::optional<std::string> {
      auto it = entries.find(path);
      return it == entries.end() ? std::nullopt : it->second;
    };
  }
  // Clears the log first, so asked holds only the paths of the latest call.
  std::optional<RepositoryInfo> read(const std::string& start, const std::string& stop) {
    asked.clear();
    return GitRepositoryReader::repository(start, stop, isDirectory(), readFile());
  }
};

TEST(GitRepositoryReader, WalksUpToTheStopFolder) {
  FakeTree tree;
  // With nothing in the tree the walk tries .git once per level, without the trailing slash, and
  // its last try is in the stop folder itself.
  EXPECT_FALSE(tree.read("/Users/me/code/shop/Sources/App/", "/Users"));
  EXPECT_EQ(tree.asked, (std::vector<std::string>{"/Users/me/code/shop/Sources/App/.git",
                                                  "/Users/me/code/shop/Sources/.git", "/Users/me/code/shop/.git",
                                                  "/Users/me/code/.git", "/Users/me/.git", "/Users/.git"}));
  // The start lies above the stop folder, so the walk would never meet it and has to end at the
  // root instead.
  EXPECT_FALSE(tree.read("/", "/Users"));
  EXPECT_EQ(tree.asked, std::vector<std::string>{"/.git"});
  // A relative start has no parent to climb to, so one try is all there is.
  EXPECT_FALSE(tree.read("project", "/"));
  EXPECT_EQ(tree.asked, std::vector<std::string>{"project/.git"});

  // A .git file points to the real folder, and its first line that is not blank must be the gitdir
  // line. A relative target counts from the folder holding the file: /r/shop-fix with
  // ../.git/worktrees/shop-fix gives /r/.git/worktrees/shop-fix. In /r/odd another line comes
  // first, so that pointer is refused.
  tree.entries = {{"/r/.git", std::nullopt},
                  {"/r/.git/HEAD", "ref: refs/heads/main\n"},
                  {"/r/shop-fix/.git", "\n\ngitdir: ../.git/worktrees/shop-fix\n"},
                  {"/r/.git/worktrees/shop-fix/HEAD", "89abcdef0123456789abcdef0123456789abcdef"},
                  {"/r/odd/.git", "not a pointer\ngitdir: /r/.git\n"},
                  {"/r/nohead/.git", std::nullopt}};
  // /r/src is not in the tree; the start folder need not exist for its parents to be examined.
  EXPECT_EQ(tree.read("/r/src/", "/"), (RepositoryInfo{"/r", "r", "main", std::nullopt}));
  EXPECT_EQ(tree.read("/r/shop-fix/a", "/"), (RepositoryInfo{"/r/shop-fix", "shop-fix", std::nullopt, "89abcde"}));
  EXPECT_FALSE(tree.read("/r/odd/deep", "/"));  // no walk past an unreadable pointer
  // A .git folder without a readable HEAD still marks a repository, only with neither branch nor
  // commit.
  EXPECT_EQ(tree.read("/r/nohead", "/"), (RepositoryInfo{"/r/nohead", "nohead", std::nullopt, std::nullopt}));
  EXPECT_FALSE(tree.read("/r/src", "/r/src"));  // the stop folder is examined, its parents are not
  EXPECT_EQ(tree.read("/r", "/r"), (RepositoryInfo{"/r", "r", "main", std::nullopt}));
}

// Gives each test real repositories in a temporary folder, with read() for the reader's answer and
// expected() for git's answer about the same folder.
class GitRepositories : public ::testing::Test {
 protected:
  // The skip also keeps the test body from running. The root is made canonical because git prints
  // paths with symbolic links resolved, and the tests compare paths as plain strings.
  void SetUp() override {
    if (runChild({"git", "--version"}).status != 0) GTEST_SKIP() << "git is not installed";
    root = fs::canonical(folder.path()).string();
  }

  // git with no user or system configuration in play.
  std::string git(const std::string& where, std::vector<std::string> args) {
    // With the configuration files shut out, the -c options supply what the tests depend on: a
    // name and address for commits, leave to add a submodule from a local path, and main as the
    // first branch.
    std::vector<std::string> argv{"env", "GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1", "git",
                                  "-c", "user.name=Test", "-c", "user.email=test@example.com",
                                  "-c", "protocol.file.allow=always", "-c", "init.defaultBranch=main"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = runChild(argv, where);
    // An EXPECT and not an ASSERT, since the fatal form needs a function that returns void.
    EXPECT_EQ(r.status, 0) << where;
    while (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r.output;
  }

  // The commit is needed: without one HEAD names a branch that does not exist yet, and detaching
  // or adding a worktree would have nothing to point at.
  void makeRepository(const std::string& path) {
    fs::create_directories(path);
    git(path, {"init", "-q"});
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before git add runs.
    std::ofstream(path + "/file.txt") << "text\n";
    git(path, {"add", "file.txt"});
    git(path, {"commit", "-q", "-m", "first"});
  }

  // Connects the reader to the real disk. The stop folder is the root, so the walk ends at the
  // first repository it meets or at the top.
  static std::optional<RepositoryInfo> read(const std::string& start) {
    auto isDirectory = [](const std::string& path) -> std::optional<bool> {
      std::error_code error;
      auto status = fs::status(path, error);
      // A failed status call and a missing path give the same answer, nothing there, and the error
      // code overload reports failure without throwing.
      if (error || !fs::exists(status)) return std::nullopt;
      return fs::is_directory(status);
    };
    auto readFile = [](const std::string& path) -> std::optional<std::string> {
      std::ifstream in(path);
      if (!in) return std::nullopt;
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    return GitRepositoryReader::repository(start, "/", isDirectory, readFile);
  }

  // What git itself says about the folder.
  RepositoryInfo expected(const std::string& start) {
    RepositoryInfo info;
    info.path = git(start, {"rev-parse", "--show-toplevel"});
    info.name = fs::path(info.path).filename().string();
    // For a detached HEAD git prints the word HEAD here instead of a branch, which is the sign to
    // ask for the commit. The reader likewise gives one or the other.
    const std::string branch = git(start, {"rev-parse", "--abbrev-ref", "HEAD"});
    if (branch == "HEAD") info.commit = git(start, {"rev-parse", "--short=7", "HEAD"});
    else info.branch = branch;
    return info;
  }

  // Held as a member so that the folder lives as long as the test; root is its canonical path, set
  // in SetUp.
  TemporaryFolder folder;
  std::string root;
};

TEST_F(GitRepositories, AgreeWithGit) {
  const std::string plain = root + "/plain", detached = root + "/detached", sub = root + "/super";
  makeRepository(plain);
  git(plain, {"checkout", "-q", "-b", "feature/login/v2"});
  fs::create_directories(plain + "/src/deep");

  makeRepository(detached);
  git(detached, {"checkout", "-q", "--detach"});

  // A linked worktree has a .git file instead of a folder, and its HEAD is kept inside the main
  // repository. It needs a branch of its own because git does not check out one branch in two
  // worktrees.
  git(plain, {"worktree", "add", "-q", root + "/linked", "-b", "fix/one"});
  fs::create_directories(root + "/linked/nested");

  makeRepository(root + "/library");
  makeRepository(sub);
  // A submodule also has a .git file, this time pointing into the outer repository's .git folder.
  git(sub, {"submodule", "add", "-q", root + "/library", "vendor/library"});
  fs::create_directories(sub + "/vendor/library/inner");

  // super/vendor is an ordinary folder between two repositories and must resolve to super, while
  // vendor/library/inner must stop at the submodule.
  for (const std::string& start : {plain, plain + "/src/deep/", detached, root + "/linked/nested", sub,
                                   sub + "/vendor/library/inner", sub + "/vendor"}) {
    auto found = read(start);
    ASSERT_TRUE(found) << start;
    EXPECT_EQ(*found, expected(start)) << start;
  }
  EXPECT_EQ(read(sub + "/vendor/library")->path, sub + "/vendor/library");
  EXPECT_EQ(read(root + "/linked")->branch, "fix/one");
}

// A HEAD names a branch only when git itself would take the name; the
// rest (options, spaces, line breaks, shell text) give no branch at all.
TEST_F(GitRepositories, BranchesAreOnlyNamesGitTakes) {
  // Names git takes are mixed with ones it refuses. The list does not say which is which, because
  // git is asked about each name in the loop.
  const std::string names[] = {
      "main", "feature/login", "fix-1.2", "a@b", "caf\u00e9", "--output=/tmp/x", "-n", "a b", "a\tb", "a~1",
      "a^", "a:b", "a?", "a*", "a[1]", "a\\b", "a..b", ".hidden", "a/.b", "a.lock", "a/b.lock/c", "a/", "/a",
      "a//b", "a.", "@", "a@{1}", "HEAD", "x\x7f", "$(touch owned)", "`touch owned`", "it's", "a\"b",
      "a;touch owned", "a|b", "-",
  };
  for (const std::string& name : names) {
    // git check-ref-format --branch: a branch's name as git takes it.
    const bool gitTakes = runChild({"git", "check-ref-format", "--branch", name}, root).status == 0;
    const auto [branch, commit] = GitRepositoryReader::parseHead("ref: refs/heads/" + name + "\n");
    EXPECT_EQ(branch.has_value(), gitTakes) << name;
    // A name that is taken must come back whole and unchanged, not shortened to an acceptable
    // part.
    if (branch) {
      EXPECT_EQ(*branch, name);
    }
    // A refused name must not be read as a commit instead.
    EXPECT_FALSE(commit) << name;
  }

  // A repository whose HEAD was written by hand to name an option.
  const std::string hostile = root + "/hostile";
  // The repository is made first, since its git commands need a valid HEAD; only then is the file
  // overwritten.
  makeRepository(hostile);
  std::ofstream(hostile + "/.git/HEAD") << "ref: refs/heads/--output=" << root << "/victim\n";
  auto found = read(hostile);
  ASSERT_TRUE(found);
  // The folder is still reported as a repository; only the branch is withheld.
  EXPECT_EQ(found->path, hostile);
  EXPECT_FALSE(found->branch);
  EXPECT_FALSE(found->commit);
}

// Identifiers are compared with their case: google-chrome is known, Google-Chrome is not, and a
// missing identifier is no browser.
TEST(BrowserAddress, KnowsBrowsersAndCleansAnswers) {
  for (const char* id : {"com.apple.Safari", "company.thebrowser.Browser", "google-chrome", "Brave-browser",
                         "Chromium", "firefox-esr", "firefox", "org.mozilla.firefox"})
    EXPECT_TRUE(BrowserAddress::isBrowser(std::string(id))) << id;
  for (std::optional<std::string> id : {std::optional<std::string>("Navigator"),
                                        std::optional<std::string>("Google-Chrome"), std::optional<std::string>()})
    EXPECT_FALSE(BrowserAddress::isBrowser(id));

  struct Case {
    std::optional<std::string> answer;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"https://example.com/a?b=1\n", "https://example.com/a?b=1"},
      {"  HTTP://Example.com ", "HTTP://Example.com"},
      {"file:///home/me/index.html", "file:///home/me/index.html"},
      {"about:blank", std::nullopt},
      {"chrome://newtab", std::nullopt},
      {"missing value", std::nullopt},
      {"https://example.com/a b", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"://nothing", std::nullopt},
      {" \n", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BrowserAddress::clean(c.answer), c.expected) << c.answer.value_or("-");
}

}  // namespace
}  // namespace pictrove
