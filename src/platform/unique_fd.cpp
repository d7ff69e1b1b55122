/*
 * Closes descriptors when an owner is reset or closed, and hands both ends of a new pipe to two
 * owners.
 */
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kv::platform {

void UniqueFd::Reset(int fd) noexcept {
  // Resetting to the descriptor already held leaves it open.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() noexcept {
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  // Forgotten even when close fails, so the destructor cannot close the number again.
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  return true;
}

}  // namespace kv::platform
