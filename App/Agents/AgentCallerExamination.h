#pragma once
// Reads what Pictrove can establish about the program a process runs: its
// file as an ELF image, its memory map, whether it is traced, its
// environment and what the system says of its file.
#include <sys/types.h>

#include "AgentShared/ProcessInfo.h"
#include "App/Agents/SystemPrograms.h"
#include "Core/Agents/AgentCallerFacts.h"

namespace pictrove::AgentCallerExamination {

// `program` is the process's program as ProcessInfo::program read it; a
// process that has since started another reads as unreadable.
AgentCallerFacts facts(pid_t pid, const ProcessInfo::Program& program, const SystemPrograms& system);

}  // namespace pictrove::AgentCallerExamination
