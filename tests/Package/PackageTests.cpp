// The installation as a desktop and a package manager meet it: what
// `cmake --install` and the Debian package put where, checked with the
// desktop's own validators and dpkg.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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
                                    bundle / "Libraries" / "pictrove-qtmultimedia.so", bundle / "Libraries" / "pictrove-text"};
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
  // What KWin grants its screenshot service for, to the program Exec starts.
  EXPECT_NE(entry.find("\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n"), std::string::npos) << entry;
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

// The packages a Depends field names, alternatives included, without versions.
std::set<std::string> dependedPackages(const std::string& fields) {
  const auto start = fields.find("Depends: ");
  if (start == std::string::npos) return {};
  const std::string depends = fields.substr(start + 9, fields.find('\n', start) - start - 9);
  std::set<std::string> names;
  const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9.+-]*))");
  for (std::sregex_iterator it(depends.begin(), depends.end(), name), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

bool isElf(const fs::path& file) {
  char magic[4] = {};
  std::ifstream(file, std::ios::binary).read(magic, 4);
  return std::string(magic, 4) == "\x7f" "ELF";
}

// The sonames `binary` holds as text but doesn't link: the libraries it
// opens by name, which dpkg-shlibdeps can't see.
std::set<std::string> sonamesOpenedByName(const fs::path& binary) {
  ProgramRun text = tool("/usr/bin/readelf", {"-W", "-p", ".rodata", binary.string()});
  ProgramRun dynamic = tool("/usr/bin/readelf", {"-W", "-d", binary.string()});
  std::set<std::string> found;
  const std::regex soname(R"(lib[A-Za-z0-9_+.-]*\.so\.[0-9]+)");
  for (std::sregex_iterator it(text.out.begin(), text.out.end(), soname), end; it != end; ++it)
    if (dynamic.out.find("[" + it->str() + "]") == std::string::npos) found.insert(it->str());
  return found;
}

// The installed package that holds the file the dynamic loader opens for
// `soname`, as the program's first call would.
std::string packageOpenedFor(const std::string& soname) {
  void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return {};
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  // dpkg knows a file by the path its package put it at: with /lib a link to
  // /usr/lib, that may be the loader's path or the real one.
  for (const std::string& file : {std::string(map->l_name), fs::canonical(map->l_name).string()}) {
    ProgramRun owner = tool("/usr/bin/dpkg-query", {"-S", file});
    if (owner.status == 0) return owner.out.substr(0, owner.out.find_first_of(":,"));
  }
  return {};
}

// Every library a program of the package opens on first use is installed
// with it: its package is in Depends.
void expectDependsOnWhatIsOpenedByName(const fs::path& bundle, const std::string& fields) {
  const std::set<std::string> depended = dependedPackages(fields);
  std::set<std::string> sonames;
  for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
    if (!entry.is_regular_file() || entry.is_symlink() || !isElf(entry.path())) continue;
    for (const std::string& soname : sonamesOpenedByName(entry.path())) sonames.insert(soname);
  }
  // The application opens libcurl on its first request: the scan sees it.
  EXPECT_TRUE(sonames.contains("libcurl.so.4")) << ::testing::PrintToString(sonames);
  for (const std::string& soname : sonames) {
    const std::string package = packageOpenedFor(soname);
    ASSERT_FALSE(package.empty()) << soname << " isn't installed by a package here";
    EXPECT_TRUE(depended.contains(package)) << soname << " is in " << package << ", which Depends lacks:\n" << fields;
  }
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
  expectDependsOnWhatIsOpenedByName(bundle, fields.out);
  expectDesktopFiles(root / "usr" / "share", "/usr/lib/pictrove");
  const fs::path link = root / "usr" / "bin" / "pictrove";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::canonical(link), fs::canonical(bundle / "Helpers" / "pictrove"));
  // Nothing outside /usr.
  for (const auto& top : fs::directory_iterator(root)) EXPECT_EQ(top.path().filename(), "usr");
}

}  // namespace
}  // namespace pictrove
