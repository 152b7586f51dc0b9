/*
 * Forks a child that opens the file and reports 'y' or 'n' through one pipe, then blocks on a
 * second until the destructor closes it.
 */
#include "file_holder.h"

#include <sys/wait.h>
#include <unistd.h>

FileHolder::FileHolder(const std::string& path,
                       catalogue::KeyedFile::Mode mode) {
  int ready[2], release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Were this copy left open, the child's read below would never see the end of the pipe.
    close(release[1]);
    close(ready[0]);
    catalogue::KeyedFile file(catalogue::KeyedFile::OnFailure::kHandBack,
                              path.c_str());
    char ok = file.Open(mode, catalogue::CallSite{0}).Ok() ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char ok = 'n';
  (void)!read(ready[0], &ok, 1);
  close(ready[0]);
  holding_ = ok == 'y';
}

FileHolder::~FileHolder() {
  // Must come before waitpid, which would otherwise wait on a blocked child.
  if (release_ >= 0) close(release_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}
