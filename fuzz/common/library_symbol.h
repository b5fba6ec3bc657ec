// The address of a plug-in's internal object in the loaded library, found
// by name in the library file's symbol table. The plug-ins export nothing
// but AgsiEntry; a fuzz target reads their model state this way to check
// what must hold of it, without changing the library.
#pragma once

namespace agsi::fuzz {

// `anyFunction` is any address inside the loaded library (its AgsiEntry);
// `symbol` the object's mangled name. Aborts with a message when the file
// or the name cannot be found: a fuzz target without its state checks
// would prove nothing.
const void* FindLibraryObject(const void* anyFunction, const char* symbol);

template <typename T>
const T& LibraryObject(const void* anyFunction, const char* symbol) {
  return *static_cast<const T*>(FindLibraryObject(anyFunction, symbol));
}

}  // namespace agsi::fuzz
