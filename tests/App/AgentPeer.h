#pragma once
// A program that is not one of our helpers, talking to the attestation
// socket: the interpreter runs a few lines that announce a request.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

namespace pictrove {

// The interpreter the refused and the trusted "helper" of these tests run on.
inline std::filesystem::path python() { return std::filesystem::canonical("/usr/bin/python3"); }

// Announces `line` (its line feed included) on the socket like a helper and
// tells whether the application acknowledged it.
inline bool announce(const std::filesystem::path& socket, const std::string& line, const std::string& launcher = {}) {
  const QString script = QStringLiteral(
      "import socket,sys\n"
      "s=socket.socket(socket.AF_UNIX,socket.SOCK_STREAM);s.settimeout(3)\n"
      "s.connect(sys.argv[1]);s.sendall(sys.argv[2].encode())\n"
      "try: b=s.recv(1)\n"
      "except Exception: b=b''\n"
      "print(b.hex())\n");
  QProcess process;
  QStringList arguments{QStringLiteral("-c"), script, QString::fromStdString(socket.string()),
                        QString::fromStdString(line)};
  if (launcher.empty()) {
    process.start(QString::fromStdString(python().string()), arguments);
  } else {
    // Through a shell that stays the helper's parent.
    QStringList shell{QStringLiteral("-c"), QStringLiteral("\"$@\"; :"), QStringLiteral("sh"),
                      QString::fromStdString(python().string())};
    process.start(QString::fromStdString(launcher), shell + arguments);
  }
  // Keep serving the event loop: the server lives on this thread.
  EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
  return process.readAllStandardOutput().trimmed() == "01";
}

inline std::string ownProgram() { return std::filesystem::canonical("/proc/self/exe").string(); }
// Whether a caller's name is this test program's: its path, and what it runs
// besides (like the application, it loads the media module, which calls
// back into it, so it is never one whose answers are remembered).
inline bool namesOwnProgram(const std::optional<std::string>& name) {
  const std::string own = ownProgram();
  return name && name->starts_with(own) && (name->size() == own.size() || (*name)[own.size()] == ' ');
}


}  // namespace pictrove
