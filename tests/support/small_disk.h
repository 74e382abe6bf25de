// A disk that takes no more than a given number of bytes per file, for as long as the object
// lives: writes beyond fail as on a full disk (a file-size limit, with its signal ignored).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace tarvo::testing {

struct SmallDisk {
  rlimit kept{};
  void (*kept_handler)(int) = nullptr;
  explicit SmallDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &kept);
    kept_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~SmallDisk() {
    setrlimit(RLIMIT_FSIZE, &kept);
    signal(SIGXFSZ, kept_handler);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
};

}  // namespace tarvo::testing
