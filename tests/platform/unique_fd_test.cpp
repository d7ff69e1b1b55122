// One owner per descriptor: closed when the owner goes, handed on by a move (never twice),
// given up by Release; Close reports close's errno.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/unique_fd.h"

namespace {

using kv::platform::MakePipe;
using kv::platform::UniqueFd;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesOnceWhicheverOwnerHoldsIt) {
  int raw = -1;
  {
    UniqueFd a(open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(a);
    raw = a.Get();
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a);  // NOLINT: a moved-from owner holds nothing
    EXPECT_EQ(b.Get(), raw);
    UniqueFd c;
    c = std::move(b);
    EXPECT_FALSE(b);  // NOLINT
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  // Assigning over an owner closes what it held; Release hands the descriptor on unclosed.
  UniqueFd first(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int firstFd = first.Get();
  first = UniqueFd(open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(IsOpen(firstFd));  // the new one was opened before the old one closed
  const int kept = first.Release();
  EXPECT_FALSE(first);
  EXPECT_TRUE(IsOpen(kept));
  ::close(kept);
}

TEST(UniqueFd, CloseReportsAndEmpties) {
  UniqueFd none;
  EXPECT_EQ(none.Close(), 0);
  UniqueFd f(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = f.Get();
  EXPECT_EQ(f.Close(), 0);
  EXPECT_FALSE(f);
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(f.Close(), 0);  // nothing held any more: the descriptor is not closed twice

  UniqueFd stale(raw);  // already closed: close's own error comes back
  EXPECT_EQ(stale.Close(), EBADF);
}

TEST(UniqueFd, MakePipeGivesTwoEndsClosedOnExec) {
  UniqueFd r, w;
  ASSERT_TRUE(MakePipe(r, w));
  EXPECT_EQ(fcntl(r.Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(fcntl(w.Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ASSERT_EQ(::write(w.Get(), "x", 1), 1);
  w.Reset();  // the reader sees the end once the only writer is gone
  char buf[2];
  EXPECT_EQ(::read(r.Get(), buf, 2), 1);
  EXPECT_EQ(::read(r.Get(), buf, 2), 0);
}

}  // namespace
