// The build machine's tool that writes a library's resource script:
//   make_resource_script OUT.rc BITMAP_FOLDER
// linked with the library's template data, all of whose templates it writes.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "resource_script.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_resource_script OUT.rc BITMAP_FOLDER\n";
    return 2;
  }
  const auto library = agsi::LibraryDialogTemplates();
  const std::vector<const agsi::DialogTemplate*> templates(library.begin(), library.end());
  std::ofstream out(argv[1]);
  agsi::WriteResourceScript(out, templates, argv[2]);
  out.close();
  if (!out) {
    std::cerr << "make_resource_script: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
