#include <cstdlib>

#include "Helpers/MCP/PictroveMCP.h"

// Without running destructors: tool-call threads may still be winding down.
int main(int argc, char** argv) { std::_Exit(pictrove::PictroveMCP::main(argc, argv)); }
