// Output files written all or nothing: each goes to a temporary file beside
// its destination, and only when every one is written whole are they
// renamed into place. A failed run leaves no output behind.
#pragma once

#include <string>
#include <vector>

namespace agsi::assembler {

struct PendingFile {
  std::string path;
  std::string contents;
};

// Writes every file or none; false with `error` naming the file and the
// step that failed.
bool WriteAllOrNothing(const std::vector<PendingFile>& files, std::string& error);

}  // namespace agsi::assembler
