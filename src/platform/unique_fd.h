#pragma once
// One owner per file descriptor: closed when the owner goes, on every way out of a function.
// Move-only; -1 holds nothing.
//
//   platform::UniqueFd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
//   if (!in) return SysError("open", path, errno);
//   ...                                     // closed on every return below
//   if (int err = out.Close()) return SysError("close", dest, err);  // a written file's close
//                                                                     // can report a lost write

namespace kv::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return Valid(); }

  // Gives the descriptor up without closing it.
  int Release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the one held (its result unread: nothing was written through it, or a failure is
  // already being answered) and takes `fd`.
  void Reset(int fd = -1) noexcept;
  // Closes now: 0, or close's errno. Nothing held is 0.
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// A pipe whose ends are closed on exec; false with errno set when none could be made.
bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd);

}  // namespace kv::platform
