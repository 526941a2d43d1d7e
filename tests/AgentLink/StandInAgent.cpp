// A native program like a coding agent: it runs the programs its arguments
// name, one after the other (their words separated by a ";" word), each
// waited for, and exits as the last did. The tests copy it under other
// names, and start it with a library of their own preloaded.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  int status = 2;
  for (int at = 1; at < argc;) {
    std::vector<char*> words;
    for (; at < argc && std::strcmp(argv[at], ";") != 0; ++at) words.push_back(argv[at]);
    ++at;
    if (words.empty()) continue;
    words.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execv(words[0], words.data());
      ::_exit(127);
    }
    int ended = 0;
    if (child < 0 || ::waitpid(child, &ended, 0) != child) return 2;
    status = WIFEXITED(ended) ? WEXITSTATUS(ended) : 2;
  }
  return status;
}
