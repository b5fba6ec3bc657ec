// Files the run writes must not be files it reads: a waveform dump or a
// screenshot over the script or a plug-in library would destroy it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace agsi::host::program {

// The first of `inputs` that `output` names (the same file, also through
// another path or a link), or nullopt. An output that does not exist yet
// is no input.
std::optional<std::string> InputNamedBy(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace agsi::host::program
