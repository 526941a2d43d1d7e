/* Preloaded into the application by a test: the first time a process it
 * forked removes a file in "Pictrove Saving" (the mover's second step, after
 * its copy in the save folder got its name), or in the folder
 * PICTROVE_TEST_KILL_MOVER_IN names ("/Pictrove Recordings/", say), that
 * process is killed, with
 * the application itself when PICTROVE_TEST_KILL_MOVER is "both", as a
 * crash between the two steps would. The first time is the one that makes
 * the file PICTROVE_TEST_KILL_MOVER_MARK names. Nothing else changes.
 *
 *   LD_PRELOAD=libPictroveKillTheMover.so PICTROVE_TEST_KILL_MOVER=child|both \
 *   PICTROVE_TEST_KILL_MOVER_MARK=/path/that/isnt/there [PICTROVE_TEST_KILL_MOVER_IN=/folder name/] */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static pid_t application;

__attribute__((constructor)) static void loaded(void) { application = getpid(); }

int unlink(const char* path) {
  static int (*real)(const char*);
  if (real == NULL) real = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  const char* how = getenv("PICTROVE_TEST_KILL_MOVER");
  const char* mark = getenv("PICTROVE_TEST_KILL_MOVER_MARK");
  const char* in = getenv("PICTROVE_TEST_KILL_MOVER_IN");
  if (in == NULL) in = "/Pictrove Saving/";
  if (how != NULL && mark != NULL && getpid() != application && strstr(path, in) != NULL &&
      open(mark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) >= 0) {
    if (strcmp(how, "both") == 0) kill(application, SIGKILL);
    raise(SIGKILL);
  }
  return real(path);
}
