// The build machine's tool that writes a library's resource script:
//   make_resource_script OUT.rc BITMAP_FOLDER TEMPLATE_NUMBER...
// linked with the library's template data (its FindDialogTemplate).
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "resource_script.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_resource_script OUT.rc BITMAP_FOLDER TEMPLATE_NUMBER...\n";
    return 2;
  }
  std::vector<const agsi::DialogTemplate*> templates;
  for (int i = 3; i < argc; ++i) {
    const agsi::DialogTemplate* found = agsi::FindDialogTemplate(std::stoi(argv[i]));
    if (found == nullptr) {
      std::cerr << "make_resource_script: no dialog template " << argv[i] << "\n";
      return 1;
    }
    templates.push_back(found);
  }
  std::ofstream out(argv[1]);
  agsi::WriteResourceScript(out, templates, argv[2]);
  out.close();
  if (!out) {
    std::cerr << "make_resource_script: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
