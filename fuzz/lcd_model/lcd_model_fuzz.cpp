// Glyphpane's model under fuzz, without any toolkit: the built
// libglyphpane.so loaded into our host core, reset, and driven by a stream
// of host events decoded from the input (the program's bus accesses, the
// chip-select registers, edits of LCD_STATUS, the clock, resets). Its
// window is never opened, so each input costs microseconds and a minute
// tries hundreds of thousands of them. After every event the controller's
// state is checked.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "lcd_rig.h"
#include "reused_host.h"

namespace {

using agsi::fuzz::FuzzInput;
namespace lcd = agsi::fuzz::lcd;

constexpr std::size_t kMaxEvents = 4096;

agsi::fuzz::ReusedHost* host = nullptr;
const glyphpane::LcdController* model = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Loaded here, so that the library is in the process before the fuzzer
  // starts counting coverage.
  host = new agsi::fuzz::ReusedHost({GLYPHPANE_PATH});
  model = &lcd::FindController(reinterpret_cast<const void*>(host->Plugin(0).entry));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  lcd::LcdRig rig = lcd::MakeRig(host->Fresh(), *model);
  lcd::CheckModel(rig);
  FuzzInput in(data, size);
  for (std::size_t events = 0; !in.AtEnd() && events < kMaxEvents; ++events) {
    lcd::RunModelEvent(rig, static_cast<lcd::ModelEvent>(in.Byte() % lcd::kModelEventCount), in);
    lcd::CheckModel(rig);
  }
  return 0;
}
