#include "App/Agents/AgentCallerExamination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "App/Agents/ProgramImage.h"
#include "Core/Agents/AgentCallerTrust.h"

namespace pictrove::AgentCallerExamination {

namespace {

bool isKernels(const std::string& path) { return path == "[vdso]" || path == "[vsyscall]"; }

}  // namespace

AgentCallerFacts facts(pid_t pid, const ProcessInfo::Program& program, const SystemPrograms& system) {
  AgentCallerFacts facts;
  // The very file it runs, even where another was put at its path since.
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/exe").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_dev) == program.device &&
        static_cast<std::uint64_t>(status.st_ino) == program.inode) {
      if (auto image = ProgramImage::read(fd)) {
        facts.image = image->loader ? AgentCallerFacts::Image::loader : AgentCallerFacts::Image::program;
        facts.offersFunctions = image->offersFunctions;
      }
      facts.installedForSystem = system.isInstalledForSystem(program);
      if (facts.installedForSystem) {
        facts.application = system.isApplication(program);
      } else if (auto original = system.copiedCommand(fd)) {
        // A copy of one of the system's commands is what it copies,
        // wherever it was put and whatever it was named.
        facts.installedForSystem = true;
        facts.application = system.isApplication(*original);
      }
    }
    ::close(fd);
  }

  if (auto mappings = ProcessInfo::executableMappings(pid)) {
    facts.mapsRead = true;
    for (const ProcessInfo::Mapping& mapping : *mappings) {
      if (mapping.device == program.device && mapping.inode == program.inode) continue;
      if (mapping.inode == 0) {
        // Memory no file holds: code it made as it runs, unless the
        // kernel's own.
        if (!isKernels(mapping.path)) facts.codeWithoutFile = true;
        continue;
      }
      if (!system.isSystemLibrary(mapping) && !facts.foreignCode) facts.foreignCode = mapping.path;
    }
  }
  if (auto tracer = ProcessInfo::tracer(pid)) facts.traced = *tracer != 0;
  if (auto environment = ProcessInfo::environment(pid))
    facts.environmentLoadsCode = AgentCallerTrust::loadsCodeFromEnvironment(*environment);
  return facts;
}

}  // namespace pictrove::AgentCallerExamination
