// The installation as a desktop and a package manager meet it: what
// `cmake --install` and the Debian package put where, checked with the
// desktop's own validators and dpkg.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

const std::vector<int> iconSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};

ProgramRun tool(const std::string& program, const std::vector<std::string>& words) {
  ProgramOptions options;
  return runProgram(program, words, options);
}

std::uintmax_t treeSize(const fs::path& root) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && !entry.is_symlink()) bytes += entry.file_size();
  return bytes;
}

// Every program and module in the bundle, with no debugging sections left.
void expectStripped(const fs::path& bundle) {
  std::vector<fs::path> binaries = {bundle / "Pictrove", bundle / "Helpers" / "pictrove",
                                    bundle / "Helpers" / "pictrove-mcp", bundle / "Helpers" / "pictrove-intent",
                                    bundle / "Helpers" / "pictrove-elements", bundle / "Libraries" / "pictrove-media.so",
                                    bundle / "Libraries" / "pictrove-text"};
  for (const auto& binary : binaries) {
    SCOPED_TRACE(binary.string());
    ASSERT_TRUE(fs::is_regular_file(binary));
    ProgramRun sections = tool("/usr/bin/readelf", {"-S", "-W", binary.string()});
    ASSERT_EQ(sections.status, 0) << sections.err;
    EXPECT_EQ(sections.out.find(".debug_"), std::string::npos);
    EXPECT_EQ(sections.out.find(".symtab"), std::string::npos);
  }
}

// What a desktop reads: the launcher, the bus's activation file, the icon in
// the hicolor theme and the software centres' entry, each accepted by its
// validator, naming the bundle at `installedBundle`.
void expectDesktopFiles(const fs::path& share, const fs::path& installedBundle) {
  const fs::path launcher = share / "applications" / "dev.lumvik.pictrove.desktop";
  ASSERT_TRUE(fs::is_regular_file(launcher));
  ProgramRun desktop = tool("/usr/bin/desktop-file-validate", {launcher.string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  const std::string entry = slurp(launcher);
  EXPECT_NE(entry.find("\nIcon=dev.lumvik.pictrove\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=\"" + (installedBundle / "Pictrove").string() + "\" %F\n"), std::string::npos) << entry;
  const std::string bus = slurp(share / "dbus-1" / "services" / "dev.lumvik.Pictrove.service");
  EXPECT_NE(bus.find("Exec='" + (installedBundle / "Pictrove").string() + "'"), std::string::npos) << bus;

  const fs::path hicolor = share / "icons" / "hicolor";
  EXPECT_TRUE(fs::is_regular_file(hicolor / "scalable" / "apps" / "dev.lumvik.pictrove.svg"));
  for (int size : iconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_TRUE(fs::is_regular_file(hicolor / folder / "apps" / "dev.lumvik.pictrove.png")) << folder;
  }

  const fs::path metainfo = share / "metainfo" / "dev.lumvik.pictrove.metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  ProgramRun appstream = tool("/usr/bin/appstreamcli", {"validate", "--no-net", metainfo.string()});
  EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
}

TEST(Installation, CmakeInstallLaysOutAStrippedBundleAndTheDesktopsFiles) {
  TemporaryFolder prefix;
  ProgramRun install = tool(CMAKE_COMMAND, {"--install", PICTROVE_BUILD_DIR, "--prefix", prefix.path().string()});
  ASSERT_EQ(install.status, 0) << install.err;
  const fs::path bundle = prefix.path() / PICTROVE_BUNDLE_INSTALL_DIR;
  expectStripped(bundle);
  EXPECT_TRUE(fs::is_regular_file(bundle / "Resources" / "Icons" / "dev.lumvik.pictrove.svg"));
#ifndef PICTROVE_SANITIZED
  // The sanitizers' checks and -O0 make the code several times larger; the
  // bound is the shipped build's.
  EXPECT_LT(treeSize(bundle), 50u * 1000 * 1000);
#endif
  expectDesktopFiles(prefix.path() / "share", bundle);
  ProgramRun help = tool((prefix.path() / "bin" / "pictrove").string(), {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
}

TEST(Installation, TheDebianPackageInstallsUnderUsrAndDependsOnRuntimePackagesOnly) {
  TemporaryFolder work;
  ProgramRun pack = tool(CPACK_COMMAND, {"-G", "DEB", "-B", work.path().string(), "--config",
                                         std::string(PICTROVE_BUILD_DIR) + "/CPackConfig.cmake"});
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(work.path()))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << pack.out;
  EXPECT_EQ(deb.filename().string().rfind("pictrove_", 0), 0u) << deb;

  ProgramRun fields = tool("/usr/bin/dpkg-deb", {"-f", deb.string(), "Package", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: pictrove\n"), std::string::npos) << fields.out;
  // dpkg-shlibdeps found the libraries the programs link; the plugins Qt
  // loads by name are named by hand. Nothing only the build needs.
  for (const char* needed : {"libqt6widgets6", "libc6", "qt6-wayland", "libqt6svg6"})
    EXPECT_NE(fields.out.find(needed), std::string::npos) << needed << "\n" << fields.out;
  EXPECT_EQ(fields.out.find("-dev"), std::string::npos) << fields.out;

  const fs::path root = work.path() / "root";
  ProgramRun unpack = tool("/usr/bin/dpkg-deb", {"-x", deb.string(), root.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  const fs::path bundle = root / "usr" / "lib" / "pictrove";
  expectStripped(bundle);
  expectDesktopFiles(root / "usr" / "share", "/usr/lib/pictrove");
  const fs::path link = root / "usr" / "bin" / "pictrove";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::canonical(link), fs::canonical(bundle / "Helpers" / "pictrove"));
  // Nothing outside /usr.
  for (const auto& top : fs::directory_iterator(root)) EXPECT_EQ(top.path().filename(), "usr");
}

}  // namespace
}  // namespace pictrove
