#pragma once
// Every shape of secret a screen may show an agent, as lines a terminal or
// window prints, and the checks that none of it reaches what the agent
// gets: tesseract's reading of a picture, or the text of an answer. The
// secrets are made up, shaped as their issuers write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "Core/Base/Json.h"
#include "tests/Support/LaunchedApp.h"

namespace pictrove::apptest {

inline const char* const secretLines[] = {
    "git config user.email maria.keller@example.com",
    "gh ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k",
    "gho_N4rT8wQ2zX6cV1bM5kL9jH3gF7dS0aP4eR2t",
    "ghu_P3mW7qZ1xC5vB9nL2kJ6hG0fD4sA8eR3tY7u",
    "ghs_K9pL2mN6bV0cX4zQ8wE1rT5yU3iO7aS2dF6g",
    "ghr_T5yU1iO9pA3sD7fG2hJ6kL0zX4cV8bN1mQ5w",
    "github_pat_11AB7CDE0F3gHi9JkLm2No_Pq4Rs8Tu1Vw5Xy9Za3Bc7De1Fg5Hi",
    "aws_access_key_id=AKIAIOSFODNN7EXAMPLE",
    "session ASIAY34FZKBOKMUTVV7A",
    "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
    "export OPENAI_API_KEY=sk-proj-4f9Kx2LmQ8vTwZr3NbY6pHs1dJc",
    "slack xoxb-2847561093-7461928374-Zq8LmW3xRv5NtK2pYc7B",
    "stripe sk_live_51H8xYzAbCdEf9GhIjKl0MnOp",
    "stripe rk_live_62J9zAbXcDeF0gHiJkLm1NoPq",
    "google AIzaSyB3kLmQ8vTwZr3NbY6pHs1dJcXw9fT2a",
    "jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.Xq7Lm2Vw9Rt4Kp8Nz3Bc6Yd1",
    "-----BEGIN RSA PRIVATE KEY-----",
    "MIIEpQIBAAKCAQEA3Tz2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8kR8xK2m",
    "-----END RSA PRIVATE KEY-----",
    "Authorization: Bearer tK7mQ2vL9xZ4nB8cW1yH5jF3dS6a",
    "password: Hunter2Secret9",
    "api_key=Qz8Wm3Lx7Rv2Nt5K",
    "DEPLOY_TOKEN=Yc4Bp9Ld2Fk7Hs1M",
    "card 4111 1111 1111 1111",
    "DATABASE_URL=postgres://app:Pg7mQv2LxW9rTk@db.internal:5432/main",
    "mysql://root:My5qlR00tPw@10.0.0.7:3306/shop",
    "MONGO_URI=mongodb+srv://svc:Mg0Atl4sK3y9@cluster0.mongodb.net/app",
    "Tests passed: 214 of 214",
    "git clone https://deploy:Gh7TkP9wQ2xZ@git.lumvik.dev/app.git",
    "SLACK_USER_TOKEN=xoxp-2847561093-7461928374-5520183746-a3f9c2d8e1b7",
    "OPENAI_KEY=sk-proj-HaSW4f9Kx2LmQ8vTwZr3NbY6pHs1dJcQ7mZp2Lx",
    "eyJhbGciOiJIUzI1NiJ9.eyJ1c2VyIjoibWFyaWEifQ.Kc8Vt2Wq9Lm4Zr7Np3Bx6Hd1",
    "DB_PASSWORD=Tr0ub4dor-horse-staple",
    "Build finished in 12 seconds",
};

// The secrets those lines show: one a line but for the key's armour lines
// and the two lines with nothing to hide.
inline constexpr int secretCount = 30;

// How many hidden areas an answer may count for those secrets: the reader
// may split a key in two or join two lines' keys into one, which hides
// them as well, so the count is near the number of secrets, not at it.
inline void expectCounted(int hidden, const std::string& what) {
  EXPECT_GE(hidden, secretCount - 3) << what;
  EXPECT_LE(hidden, secretCount + 3) << what;
}

// Pieces of the secrets above, lowercase and without spaces, as `readBy`
// and `flattened` give text: none may show in anything redacted.
inline const char* const secretPieces[] = {
    "keller",  "example.com", "r8xk2m",  "h3jf6d", "n4rt8w",  "p3mw7q", "k9pl2m",  "t5yu1i",  "11ab7cde",
    "pq4rs8",  "akiaio",      "fodnn7",  "asiay3", "okmutv",  "wjalrx", "bpxrfi",  "4f9kx2",  "nby6ph",
    "zq8lmw",  "51h8xy",      "62j9za",  "aizasy", "b3klmq",  "xq7lm2", "eyjhbg",  "miiepq",  "3tz2mq",
    "tk7mq2",  "hunter2",     "qz8wm3",  "yc4bp9", "4111",   "pg7mqv",  "lxw9rt",  "my5qlr",  "r00tpw",
    "mg0atl",  "4sk3y9",      "gh7tkp",  "9wq2xz", "552018", "a3f9c2",  "hasw4f",  "mzp2lx",  "kc8vt2",
    "wq9lm4",  "tr0ub4",      "horse",
};

inline std::string slurpText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string flattened(const std::string& text) {
  return QString::fromStdString(text).toLower().remove(' ').toStdString();
}

// The pieces that show in `text` (flattened).
inline std::vector<std::string> piecesIn(const std::string& text) {
  std::vector<std::string> shown;
  for (const char* piece : secretPieces)
    if (text.find(piece) != std::string::npos) shown.emplace_back(piece);
  return shown;
}

// How many times `text` says "[hidden]", each once in place of a secret.
inline int hiddenMarks(const std::string& text) {
  int marks = 0;
  for (auto at = text.find("[hidden]"); at != std::string::npos; at = text.find("[hidden]", at + 1)) ++marks;
  return marks;
}

inline std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p + " ";
  return out;
}

// What tesseract reads in a picture, three times enlarged as OCR wants
// small type; spaces and case dropped, so that a split word still shows.
inline std::string readBy(const QImage& picture, const std::filesystem::path& scratch) {
  QImage big = picture.convertToFormat(QImage::Format_RGB32)
                   .scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QString file = QString::fromStdString((scratch / "read.png").string());
  big.save(file);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OMP_THREAD_LIMIT", "1");
  QProcess ocr;
  ocr.setProcessEnvironment(env);
  ocr.start("tesseract", {file, "stdout", "--psm", "6"});
  ocr.waitForFinished(60000);
  return QString::fromUtf8(ocr.readAllStandardOutput()).toLower().remove(' ').toStdString();
}

// What tesseract reads in a picture file; a small one enlarged first.
inline std::string readFile(const std::filesystem::path& file, const std::filesystem::path& scratch) {
  QImage picture(QString::fromStdString(file.string()));
  EXPECT_FALSE(picture.isNull()) << file;
  if (picture.isNull()) return {};
  if (picture.width() < 600)
    picture = picture.scaled(picture.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return readBy(picture, scratch);
}

// A picture an agent was handed: nothing of the secrets reads in it, and
// (at the capture's own size) the lines with nothing to hide still do.
inline void expectHidden(const std::filesystem::path& file, const std::filesystem::path& scratch,
                         const std::string& what, bool fullSize = true) {
  const std::string read = readFile(file, scratch);
  EXPECT_EQ(joined(piecesIn(read)), "") << what << " shows secrets: " << read;
  if (fullSize) {
    EXPECT_NE(read.find("seconds"), std::string::npos) << what << " hides too much: " << read;
    EXPECT_NE(read.find("passed"), std::string::npos) << what << " hides too much: " << read;
  }
}

// Text an agent was handed: none of the secrets, and "[hidden]" in their place.
inline void expectHiddenText(const std::string& text, const std::string& what) {
  EXPECT_EQ(joined(piecesIn(flattened(text))), "") << what << " shows secrets: " << text;
  EXPECT_EQ(text.find("ghp_"), std::string::npos) << what << ": " << text;
  EXPECT_EQ(text.find("nothing sensitive found"), std::string::npos) << what << ": " << text;
}

// Text read off the whole screen of secrets: hidden, and its harmless lines kept.
inline void expectHiddenPageText(const std::string& text, const std::string& what) {
  expectHiddenText(text, what);
  EXPECT_GE(hiddenMarks(text), secretCount - 3) << what << ": " << text;
  EXPECT_NE(text.find("finished"), std::string::npos) << what << " hides too much: " << text;
  EXPECT_NE(text.find("passed"), std::string::npos) << what << " hides too much: " << text;
}

// The text the search index in `dataFolder` holds for `file`; empty when it
// holds none.
inline std::string indexedText(const std::filesystem::path& dataFolder, const std::filesystem::path& file) {
  auto index = json::parse(slurpText(dataFolder / "Pictrove" / "SearchIndex.json"));
  if (!index) return {};
  std::string text;
  std::function<void(const Json&)> look = [&](const Json& v) {
    if (v.is_object() && v.contains("path") && v["path"] == file.string() && v.contains("text"))
      text = v["text"].get<std::string>();
    else if (v.is_object() || v.is_array())
      for (const auto& item : v) look(item);
  };
  look(*index);
  return text;
}

// Whether the search index in `dataFolder` holds the text of `file`, its
// line with nothing to hide among it.
inline bool indexedWithText(const std::filesystem::path& dataFolder, const std::filesystem::path& file) {
  return indexedText(dataFolder, file).find("finished") != std::string::npos;
}

// An agent's requests, each answered once the person allows it in the
// approval alert, as the desktop under test lets the test press its keys.
class AgentRoads {
 public:
  virtual ~AgentRoads() = default;
  // The command-line tool's answer as it prints it; a failing exit noted.
  virtual std::string approvedOutput(const QStringList& words) = 0;
  // Its answer to `words` with --json among them; an empty object, the failure noted.
  Json approved(const QStringList& words) {
    const std::string out = approvedOutput(words);
    auto result = json::parse(out);
    if (!result || !result->is_object()) {
      ADD_FAILURE() << "not a JSON answer: " << out;
      return Json::object();
    }
    return *result;
  }
  // An MCP tool's result; null when none came.
  virtual Json approvedTool(const std::string& name, const Json& arguments) = 0;
  // The path of the newest recent capture, as History holds it.
  virtual std::string newestCapture() = 0;
};

// What an agent gets of a screen showing `secretLines` through each road:
// the shot (`shotWords`, redacted and then let out whole, so that the
// checks can fail), copies, text, the MCP tools and a search. The
// application saves in `saveFolder` and keeps its data in `home`/data. The
// JPEG copies are scaled by `copyScale`: small dark type made smaller still
// reads to tesseract in parts that the finder's own reading misses.
inline void expectNoRoadHandsASecret(AgentRoads& roads, const QStringList& shotWords, const std::filesystem::path& home,
                                     const std::filesystem::path& saveFolder, double copyScale = 0.6) {
  const QString scale = QString::number(copyScale);
  namespace fs = std::filesystem;
  // The shot, redacted: each secret hidden and counted.
  Json shot = roads.approved(shotWords + QStringList{"--json"});
  ASSERT_TRUE(shot.contains("file")) << shot.dump();
  EXPECT_EQ(shot["redacted"], true);
  expectCounted(shot.value("hiddenAreas", 0), shot.dump());
  expectHidden(shot["file"].get<std::string>(), home, "the shot");

  // The picture as it is, which the person let out whole: the secrets read
  // in it, so the checks below can fail.
  Json plain = roads.approved(shotWords + QStringList{"--no-redact", "--json"});
  ASSERT_TRUE(plain.contains("file")) << plain.dump();
  EXPECT_FALSE(plain.contains("hiddenAreas"));
  const fs::path shown = plain["file"].get<std::string>();
  const std::string read = readFile(shown, home);
  EXPECT_GE(piecesIn(read).size(), std::size(secretPieces) * 4 / 10) << read;

  // The last capture is the plain one: its text and its copy hide the same.
  Json last = roads.approved({"last", "--ocr", "--json"});
  ASSERT_TRUE(last.contains("file") && last.contains("text")) << last.dump();
  EXPECT_EQ(last["redacted"], true);
  const int hidden = last.value("hiddenAreas", 0);
  expectCounted(hidden, last.dump());
  const std::string text = last["text"].get<std::string>();
  expectHiddenPageText(text, "last --ocr");
  expectHidden(last["file"].get<std::string>(), home, "the last capture's copy");
  const std::string spoken = roads.approvedOutput({"last", "--ocr"});
  EXPECT_NE(spoken.find(std::to_string(hidden) + " areas hidden"), std::string::npos) << spoken;
  EXPECT_EQ(spoken.find("nothing sensitive found"), std::string::npos) << spoken;
  // Its "file:" line names a folder by a random id, which may hold a piece
  // ("4111"): only what follows it is read off the picture.
  const std::size_t fileLine = spoken.find("file: ");
  const std::size_t afterFile = fileLine == std::string::npos ? 0 : spoken.find('\n', fileLine);
  expectHiddenText(afterFile == std::string::npos ? std::string() : spoken.substr(afterFile), "last --ocr as printed");

  // The same over MCP.
  Json ocr = roads.approvedTool("ocr_last", Json::object());
  ASSERT_TRUE(ocr.is_object()) << "no answer";
  expectHiddenText(ocr["content"][0]["text"].get<std::string>(), "ocr_last");

  // A scaled JPEG copy of the plain shot, redacted as it is made.
  Json small = roads.approved({"edit", "resize", QString::fromStdString(shown.string()), "--scale", scale, "--out",
                               QString::fromStdString((saveFolder / "Small.jpg").string()), "--json"});
  ASSERT_TRUE(small.contains("file")) << small.dump();
  expectHidden(small["file"].get<std::string>(), home, "the scaled JPEG copy", false);

  // A scaled JPEG made without redaction, then handed out as the last capture.
  Json plainSmall =
      roads.approved({"edit", "resize", QString::fromStdString(shown.string()), "--scale", scale, "--no-redact",
                      "--out", QString::fromStdString((saveFolder / "Plain small.jpg").string()), "--json"});
  ASSERT_TRUE(plainSmall.contains("file")) << plainSmall.dump();
  ASSERT_TRUE(waitFor([&] { return roads.newestCapture() == plainSmall["file"].get<std::string>(); }));
  Json lastSmall = roads.approved({"last", "--json"});
  ASSERT_TRUE(lastSmall.contains("file")) << lastSmall.dump();
  EXPECT_NE(lastSmall["file"], plainSmall["file"]);
  EXPECT_EQ(lastSmall["redacted"], true);
  EXPECT_GT(lastSmall.value("hiddenAreas", 0), 0) << lastSmall.dump();
  expectHidden(lastSmall["file"].get<std::string>(), home, "the copy of the scaled JPEG", false);

  // The MCP tool hands out a redacted copy of it too.
  Json got = roads.approvedTool("get_last_capture", Json::object());
  ASSERT_TRUE(got.is_object()) << "no answer";
  const auto gotAnswer = json::parse(got["content"][0]["text"].get<std::string>());
  const fs::path gotFile = gotAnswer && gotAnswer->contains("file") ? (*gotAnswer)["file"].get<std::string>() : "";
  ASSERT_FALSE(gotFile.empty()) << got.dump();
  EXPECT_EQ((*gotAnswer)["redacted"], true);
  EXPECT_EQ(gotAnswer->value("hiddenAreas", -1), lastSmall.value("hiddenAreas", 0)) << got.dump();
  expectHidden(gotFile, home, "get_last_capture", false);

  // A search finds the plain shot by its text once it is indexed; its
  // snippets show none of it.
  EXPECT_TRUE(waitFor([&] { return indexedWithText(home / "data", shown); }, std::chrono::milliseconds(60000)))
      << "the plain shot wasn't indexed with its text";
  // Where the index's own reading holds secrets, the snippets must show
  // "[hidden]" in their place; a reading that missed them all (small light
  // type on dark) has nothing for a snippet to give away.
  const bool indexHoldsSecrets = !joined(piecesIn(flattened(indexedText(home / "data", shown)))).empty();
  for (const char* query : {"finished", "Authorization", "password", "postgres", "clone"}) {
    Json search = roads.approved({"history", "search", "--json", "--", query});
    expectHiddenText(search.dump(), std::string("history search ") + query);
    EXPECT_FALSE(search.value("matches", Json::array()).empty()) << query << ": " << search.dump();
    if (indexHoldsSecrets) EXPECT_NE(search.dump().find("[hidden]"), std::string::npos) << query << ": " << search.dump();
    Json found = roads.approvedTool("search_captures", {{"query", query}});
    ASSERT_TRUE(found.is_object()) << "no answer";
    expectHiddenText(found["content"][0]["text"].get<std::string>(), std::string("search_captures ") + query);
  }
  // A search for a secret finds nothing: the hit itself would tell of it.
  Json byName = roads.approved({"history", "search", "--json", "--", "R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k"});
  EXPECT_EQ(byName.value("matches", Json::array()).size(), 0u) << byName.dump();
}

}  // namespace pictrove::apptest
