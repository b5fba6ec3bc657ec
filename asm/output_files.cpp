#include "output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace agsi::assembler {
namespace {

bool WriteTemporary(const PendingFile& file, std::string& temporary, std::string& error) {
  std::string pattern = file.path + ".tmp-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = file.path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    return false;
  }
  temporary = pattern;
  std::size_t done = 0;
  while (done < file.contents.size()) {
    const ssize_t written = write(fd, file.contents.data() + done, file.contents.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = file.path + ": cannot write: " + std::strerror(errno);
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  // mkstemp makes the file private; outputs get the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (close(fd) != 0) {
    error = file.path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool WriteAllOrNothing(const std::vector<PendingFile>& files, std::string& error) {
  std::vector<std::string> temporaries;
  bool ok = true;
  for (const PendingFile& file : files) {
    std::string temporary;
    const bool written = WriteTemporary(file, temporary, error);
    if (!temporary.empty()) temporaries.push_back(temporary);
    if (!written) {
      ok = false;
      break;
    }
  }
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
      error = files[i].path + ": cannot replace: " + std::strerror(errno);
      ok = false;
      // Files renamed already are complete outputs of this run; the rest
      // are removed below, so that no partial file is left.
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (!ok) {
    for (const std::string& temporary : temporaries) std::remove(temporary.c_str());
  }
  return ok;
}

}  // namespace agsi::assembler
