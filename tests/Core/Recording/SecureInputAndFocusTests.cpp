/*
 * Checks two decisions from tables of cases: whether typed keys must be hidden for a given focus
 * and set of modifiers, and which file a program name resolves to along a colon-separated search
 * path. The first needs no setup. The second creates real files in a temporary folder and changes
 * the working directory of the whole process, so it has to put that directory back before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Core/Recording/FocusShortcuts.h"
#include "Core/Recording/SecureInput.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using SecureInput::FocusedField;
using M = HotkeyModifiers;

// With the focus unknown, shift alone still counts as typing and stays hidden, while control,
// option or command marks a shortcut that may show. A password field hides both kinds.
TEST(SecureInput, PasswordsAndUnknownFocusHideTyping) {
  struct Case {
    const char* what;
    FocusedField focus;
    HotkeyModifiers modifiers;
    bool secure;
  };
  const Case cases[] = {
      {"plain typing in a known field shows", FocusedField::other, M::none(), false},
      {"shortcut in a known field shows", FocusedField::other, M::control(), false},
      {"typing in a password field", FocusedField::password, M::none(), true},
      {"shortcut in a password field", FocusedField::password, M::control(), true},
      {"unknown focus, plain typing", FocusedField::unknown, M::none(), true},
      {"unknown focus, shift is still typing", FocusedField::unknown, M::shift(), true},
      {"unknown focus, ctrl", FocusedField::unknown, M::control(), false},
      {"unknown focus, alt", FocusedField::unknown, M::option(), false},
      {"unknown focus, super with shift", FocusedField::unknown, M{M::commandBit | M::shiftBit}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SecureInput::isSecure(c.focus, c.modifiers), c.secure) << c.what;
}

TEST(FocusShortcuts, ProgramPathOnlyFromAbsoluteEntries) {
  TemporaryFolder folder;
  const auto bin = folder.path() / "bin";
  std::filesystem::create_directories(bin / "a dir");
  auto makeProgram = [](const std::filesystem::path& p, bool executable) {
    // The temporary stream closes at the end of this statement, so the file exists with its
    // content before chmod sets the mode.
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), executable ? 0755 : 0644);
  };
  makeProgram(bin / "Focus On", true);
  makeProgram(bin / "plain", false);
  const std::string abs = bin.string();
  struct Case {
    const char* what;
    std::string name, path;
    std::optional<std::filesystem::path> found;
  };
  const Case cases[] = {
      {"name with spaces, trimmed", "  Focus On\n", "/nonexistent:" + abs, bin / "Focus On"},
      {"blank name", " \n", abs, std::nullopt},
      {"name with a slash", "bin/Focus On", folder.path().string(), std::nullopt},
      {"not executable", "plain", abs, std::nullopt},
      {"directory", "a dir", abs, std::nullopt},
      {"dot dot", "..", abs + "/a dir", std::nullopt},
      {"relative entry never used", "Focus On", "bin", std::nullopt},
      {"empty entry never used", "Focus On", ":", std::nullopt},
  };
  // From inside the folder, so that the relative entries would find the program.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  for (const auto& c : cases) EXPECT_EQ(FocusShortcuts::programPath(c.name, c.path), c.found) << c.what;
  // From here both "." and the empty entry after the colon would name the folder that holds the
  // program, so finding it would mean a relative entry was used.
  std::filesystem::current_path(bin);
  EXPECT_EQ(FocusShortcuts::programPath("Focus On", ".:"), std::nullopt);
  // EXPECT lets the test run on after a mismatch, so this line is still reached; an ASSERT above
  // it could return early and leave later tests in the wrong directory.
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace pictrove
