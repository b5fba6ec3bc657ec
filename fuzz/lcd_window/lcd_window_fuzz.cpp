// Glyphpane with its window under fuzz: the model's events of lcd_rig.h
// and the window's (opened and closed through the menu, ticked, updated,
// keys, the close box) on Qt's offscreen platform. The window's controls
// are looked up once per opening; after every event that renders the
// display its text is checked against the model, after every event the
// model itself.
#include <QByteArray>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "lcd_controller.h"
#include "lcd_rig.h"
#include "offscreen_app.h"
#include "reused_host.h"
#include "simulator.h"
#include "window_access.h"

namespace {

using agsi::fuzz::FuzzInput;
namespace lcd = agsi::fuzz::lcd;
namespace program = agsi::host::program;

constexpr int kDisplayControl = 1251;
constexpr int kRowColumns = 24;
constexpr std::size_t kMaxEvents = 4096;

agsi::fuzz::ReusedHost* host = nullptr;
const glyphpane::LcdController* model = nullptr;

// The window's events follow the model's codes; inputs written before the
// model had a target of its own decode the same.
enum WindowEvent : uint8_t {
  kToggleWindow = lcd::kModelEventCount,
  kTick,
  kUpdate,
  kCloseWindows,
  kKeyInWindow,
  kCloseBox,
  kEventCount
};

// The open window and its display field, looked up when a window opens.
class OpenWindow {
 public:
  explicit OpenWindow(MenuEntry& entry) : entry_(entry) {}

  QWidget* window() {
    QWidget* current = program::FindSlotWindow(entry_);
    // A window deleted meanwhile has cleared window_; one still alive is
    // the same object as before, with the same controls.
    if (current != window_.data()) {
      window_ = current;
      display_ = current != nullptr ? program::FindControl(current, kDisplayControl) : nullptr;
    }
    return current;
  }
  QWidget* display() { return window() != nullptr ? display_.data() : nullptr; }

 private:
  MenuEntry& entry_;
  QPointer<QWidget> window_;
  QPointer<QWidget> display_;
};

struct Session {
  lcd::LcdRig rig;
  MenuEntry* entry;
  OpenWindow open;
};

// What must hold of the window's display text right after a render.
void CheckDisplay(Session& s) {
  QWidget* field = s.open.display();
  if (field == nullptr) return;
  const QByteArray text = field->property("controlText").toByteArray();
  const bool displayOn = (lcd::LcdStatus(s.rig) & glyphpane::kDisplayOn) != 0;
  if (!displayOn) {
    FUZZ_CHECK(text.isEmpty(), "display off, yet the text has %d bytes", static_cast<int>(text.size()));
  } else if (!s.rig.zeroStored) {
    FUZZ_CHECK(text.size() == 2 * kRowColumns || text.size() == 2 * kRowColumns + 1,
               "display text of %d bytes, want 48 or 49", static_cast<int>(text.size()));
  } else {
    FUZZ_CHECK(text.size() <= 2 * kRowColumns + 1, "display text of %d bytes", static_cast<int>(text.size()));
  }
  // As drawn: at most two rows of 24 characters; no byte makes a line break.
  const std::vector<std::string> rows = program::ControlRows(field);
  FUZZ_CHECK(rows.size() <= 2, "display drawn in %zu rows", rows.size());
  for (const std::string& row : rows) {
    FUZZ_CHECK(row.size() <= kRowColumns, "a drawn row of %zu characters", row.size());
  }
}

void WindowKey(Session& s, uint8_t which) {
  static constexpr const char* kKeys[] = {"Escape", "Enter", "Tab", "Space"};
  if (QWidget* window = s.open.window()) program::PressKey(window, kKeys[which % 4]);
}

void RunEvent(Session& s, FuzzInput& in) {
  const uint8_t code = in.Byte() % kEventCount;
  if (code < lcd::kModelEventCount) {
    lcd::RunModelEvent(s.rig, static_cast<lcd::ModelEvent>(code), in);
    return;
  }
  switch (static_cast<WindowEvent>(code)) {
    case kToggleWindow:
      s.rig.sim.SelectMenuEntry(s.entry);
      CheckDisplay(s);
      break;
    case kTick:
      agsi::fuzz::DeliverWindowTicks(s.open.window());
      CheckDisplay(s);
      break;
    case kUpdate:
      s.rig.sim.UpdateWindows();
      agsi::fuzz::RunPostedEvents();
      CheckDisplay(s);
      break;
    case kCloseWindows: s.rig.sim.CloseWindows(); break;
    case kKeyInWindow: WindowKey(s, in.Byte()); break;
    case kCloseBox:
      if (QWidget* window = s.open.window()) program::CloseWindow(window);
      break;
    case kEventCount: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  agsi::fuzz::EnsureOffscreenApplication();
  host = new agsi::fuzz::ReusedHost({GLYPHPANE_PATH}, {}, nullptr, agsi::fuzz::FlushClosedWindows);
  model = &lcd::FindController(reinterpret_cast<const void*>(host->Plugin(0).entry));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  agsi::host::Simulator& sim = host->Fresh();
  MenuEntry* entry = sim.FindMenuEntry("LCD-Module");
  FUZZ_CHECK(entry != nullptr, "Glyphpane offers no menu entry LCD-Module");
  Session s{lcd::MakeRig(sim, *model), entry, OpenWindow(*entry)};
  lcd::CheckModel(s.rig);

  FuzzInput in(data, size);
  for (std::size_t events = 0; !in.AtEnd() && events < kMaxEvents; ++events) {
    RunEvent(s, in);
    lcd::CheckModel(s.rig);
  }
  s.rig.sim.CloseWindows();
  FUZZ_CHECK(program::FindSlotWindow(*entry) == nullptr, "the window stayed open after the host closed every window");
  return 0;
}
