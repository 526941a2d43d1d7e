#pragma once
// Serves updates over HTTPS from 127.0.0.1 for the updater's tests: a
// certificate and an Ed25519 signing key made by openssl, archives packed by
// tar, the server a python3 script (UpdateServer.py) that this starts and
// stops. Clients trust the certificate through SSL_CERT_FILE.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Core/Base/Base64.h"
#include "Core/Base/Json.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {

class UpdateServer {
 public:
  explicit UpdateServer(std::filesystem::path root) : root_(std::move(root)) {
    namespace fs = std::filesystem;
    fs::create_directories(served());
    tool({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", (root_ / "tls.key").string(),
          "-out", certificate().string()});
    signingKey_ = makeSigningKey("signing");
    std::vector<std::string> environment = privateEnvironment(root_ / "server-home");
    std::vector<char*> block = environmentBlock(environment);
    fs::path portFile = root_ / "port";
    pid_ = startProgram("/usr/bin/python3",
                        {std::string(PICTROVE_TESTS_SOURCE) + "/Support/UpdateServer.py", served().string(),
                         certificate().string(), (root_ / "tls.key").string(), portFile.string()},
                        root_, root_ / "server.out", root_ / "server.err", block.data());
    for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    port_ = slurp(portFile);
    EXPECT_FALSE(port_.empty()) << slurp(root_ / "server.err");
  }

  ~UpdateServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::filesystem::path served() const { return root_ / "served"; }
  std::filesystem::path certificate() const { return root_ / "tls.crt"; }
  std::string address(const std::string& path) const { return "https://127.0.0.1:" + port_ + "/" + path; }
  std::string plainAddress(const std::string& path) const { return "http://127.0.0.1:" + port_ + "/" + path; }
  const std::filesystem::path& signingKey() const { return signingKey_; }
  // The paths asked for so far, one a line.
  std::string requests() const { return slurp(root_ / "requests.log"); }

  // A new Ed25519 key; its file.
  std::filesystem::path makeSigningKey(const std::string& name) const {
    std::filesystem::path key = root_ / (name + ".pem");
    tool({"genpkey", "-algorithm", "ed25519", "-out", key.string()});
    return key;
  }

  // The Base64 of the key's 32 public bytes, as Info.json holds it.
  std::string publicKey(const std::filesystem::path& key) const {
    std::filesystem::path der = root_ / "public.der";
    tool({"pkey", "-in", key.string(), "-pubout", "-outform", "DER", "-out", der.string()});
    std::string bytes = slurp(der);
    return Base64::encode(bytes.size() >= 32 ? bytes.substr(bytes.size() - 32) : bytes);
  }
  std::string publicKey() const { return publicKey(signingKey_); }

  // The Base64 Ed25519 signature of a served file.
  std::string sign(const std::string& name, const std::filesystem::path& key) const {
    std::filesystem::path out = root_ / "signature";
    tool({"pkeyutl", "-sign", "-rawin", "-inkey", key.string(), "-in", (served() / name).string(), "-out", out.string()});
    return Base64::encode(slurp(out));
  }
  std::string sign(const std::string& name) const { return sign(name, signingKey_); }

  // Packs a bundle folder as a served tar.xz; its length.
  std::int64_t pack(const std::filesystem::path& bundle, const std::string& name) const {
    // The quickest xz: tests pack whole programs.
    ProgramRun r = runProgram("/usr/bin/tar", {"--create", "--use-compress-program=xz -0 -T2", "--owner=0", "--group=0", "--file",
                                               (served() / name).string(), "--directory", bundle.string(), "."});
    EXPECT_EQ(r.status, 0) << r.err;
    return std::int64_t(std::filesystem::file_size(served() / name));
  }

  void serve(const std::string& name, const std::string& bytes) const {
    std::ofstream(served() / name, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  static void tool(const std::vector<std::string>& words) {
    ProgramRun r = runProgram("/usr/bin/openssl", words);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::filesystem::path root_;
  std::filesystem::path signingKey_;
  std::string port_;
  pid_t pid_ = -1;
};

// A bundle folder: Info.json with the version, feed and key given, and an
// application that is the given program (a copy) or script text, or the one
// already there when `application` is empty.
inline void makeBundle(const std::filesystem::path& folder, const std::string& version, const std::string& build,
                       const std::string& feed, const std::string& publicKey, const std::string& application,
                       const std::string& identifier = "dev.lumvik.pictrove") {
  namespace fs = std::filesystem;
  fs::create_directories(folder / "Helpers");
  Json info{{"CFBundleIdentifier", identifier}, {"CFBundleName", "Pictrove"},
            {"CFBundleShortVersionString", version}, {"CFBundleVersion", build},
            {"PictroveUpdateFeed", feed},             {"PictroveUpdatePublicKey", publicKey}};
  std::ofstream(folder / "Info.json") << info.dump(2);
  if (application.empty()) {
    // The program already there stays.
  } else if (fs::exists(application)) {
    fs::copy_file(application, folder / "Pictrove", fs::copy_options::overwrite_existing);
  } else {
    std::ofstream(folder / "Pictrove") << application;
  }
  ::chmod((folder / "Pictrove").c_str(), 0755);
  std::ofstream(folder / "Helpers" / "pictrove") << "helper of " << version << "\n";
  ::chmod(folder.c_str(), 0755);
}

// Every entry below `folder` with its type, mode and bytes, to see that a
// refused update changed nothing.
inline std::map<std::string, std::string> treeSnapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    struct stat status {};
    ::lstat(it->path().c_str(), &status);
    std::string what = std::to_string(status.st_mode) + ":";
    if (S_ISREG(status.st_mode)) what += slurp(it->path());
    else if (S_ISLNK(status.st_mode)) what += fs::read_symlink(it->path()).string();
    tree[fs::relative(it->path(), folder).string()] = what;
  }
  return tree;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(folder, error)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pictrove
