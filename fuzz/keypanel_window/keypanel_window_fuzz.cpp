// Keylamp with its panel under fuzz: the model's events of keypanel_rig.h
// and the panel's on Qt's offscreen platform (opened and closed through
// the menu, keys clicked, the mode changed, keys pressed, ticks, updates).
// The panel's controls are looked up once per opening. After every event
// the registers and scans are checked and at most one key may be pending
// its automatic release; after every event that renders the digits, each
// segment shows exactly when its bit of the digit's LEDn is set.
#include <QCheckBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "keypanel_rig.h"
#include "offscreen_app.h"
#include "panel_template.h"
#include "simulator.h"
#include "window_access.h"

namespace {

using agsi::fuzz::FuzzInput;
using agsi::host::Simulator;
namespace keypanel = agsi::fuzz::keypanel;
namespace program = agsi::host::program;

constexpr std::size_t kMaxEvents = 4096;
constexpr int kSegmentCount = keylamp::kScanLineCount * keylamp::kSegmentsPerDigit;

// The codes of the window's inputs: the first thirteen model events, the
// panel's seven, then the foreign watch, as the combined target had them,
// so that its inputs decode the same.
enum WindowEvent : uint8_t {
  kToggleWindow = keypanel::kForeignWatch,
  kClickKey,
  kSelectMode,
  kKeyInWindow,
  kTick,
  kUpdate,
  kCloseWindows,
  kForeignWatchCode,
  kEventCount
};

// The open panel and its controls, looked up when a panel opens.
class OpenPanel {
 public:
  explicit OpenPanel(MenuEntry& entry) : entry_(entry) {}

  QWidget* window() {
    QWidget* current = program::FindSlotWindow(entry_);
    // A panel deleted meanwhile has cleared window_; one still alive is the
    // same object as before, with the same controls.
    if (current != window_.data()) {
      window_ = current;
      if (current != nullptr) LookUpControls(current);
    }
    return current;
  }
  QCheckBox* keyBox(int key) const { return keys_[static_cast<std::size_t>(key)]; }
  QWidget* modeList() const { return modeList_; }
  QWidget* segment(int n) const { return segments_[static_cast<std::size_t>(n)]; }

 private:
  void LookUpControls(QWidget* window) {
    for (int key = 0; key < keylamp::kKeyCount; ++key) {
      keys_[static_cast<std::size_t>(key)] =
          qobject_cast<QCheckBox*>(program::FindControl(window, keylamp::kFirstKeyControl + key));
    }
    modeList_ = program::FindControl(window, keylamp::kModeList);
    for (int n = 0; n < kSegmentCount; ++n) {
      segments_[static_cast<std::size_t>(n)] = program::FindControl(window, keylamp::kFirstSegmentControl + n);
    }
  }

  MenuEntry& entry_;
  QPointer<QWidget> window_;
  std::array<QCheckBox*, keylamp::kKeyCount> keys_{};
  QWidget* modeList_ = nullptr;
  std::array<QWidget*, kSegmentCount> segments_{};
};

struct Session {
  Simulator& sim;
  MenuEntry* entry;
  OpenPanel panel;
  // Keys whose box was checked by a click in automatic mode; of these, the
  // ones still checked are pending their automatic release.
  std::bitset<keylamp::kKeyCount> autoPressed;
};

std::bitset<keylamp::kKeyCount> CheckedBoxes(Session& s) {
  std::bitset<keylamp::kKeyCount> checked;
  if (s.panel.window() == nullptr) return checked;
  for (int key = 0; key < keylamp::kKeyCount; ++key) {
    checked[static_cast<std::size_t>(key)] = s.panel.keyBox(key)->isChecked();
  }
  return checked;
}

bool AutomaticMode(Session& s) { return program::SelectedIndex(s.panel.modeList()) == keylamp::kAutomaticMode; }

// ---- what must hold ---------------------------------------------------------

void CheckPendingKeys(Session& s) {
  if (s.panel.window() == nullptr) return;
  const std::size_t pending = (s.autoPressed & CheckedBoxes(s)).count();
  FUZZ_CHECK(pending <= 1, "%zu keys pending their automatic release", pending);
}

// Right after the panel drew its digits: each segment as its bit says.
void CheckDigits(Session& s) {
  if (s.panel.window() == nullptr) return;
  for (int digit = 0; digit < keylamp::kScanLineCount; ++digit) {
    const uint32_t led = keypanel::VtrValue(keypanel::LedVtr(digit));
    for (int bit = 0; bit < keylamp::kSegmentsPerDigit; ++bit) {
      const bool shown = program::IsShown(s.panel.segment(digit * keylamp::kSegmentsPerDigit + bit));
      FUZZ_CHECK(shown == ((led >> bit & 1) != 0), "digit %d segment %d %s, LED%d = 0x%02X", digit, bit,
                 shown ? "shown" : "hidden", digit, led);
    }
  }
}

// ---- events -----------------------------------------------------------------

// A window event, with the boxes it changes recorded as pressed in
// automatic mode or not.
template <typename Body>
void OnWindow(Session& s, Body&& body) {
  QWidget* window = s.panel.window();
  if (window == nullptr) return;
  const std::bitset<keylamp::kKeyCount> before = CheckedBoxes(s);
  body(window);
  if (s.panel.window() == nullptr) {
    s.autoPressed.reset();  // the next panel starts with every box released
    return;
  }
  const std::bitset<keylamp::kKeyCount> after = CheckedBoxes(s);
  const bool automatic = AutomaticMode(s);
  for (std::size_t key = 0; key < keylamp::kKeyCount; ++key) {
    if (before[key] == after[key]) continue;
    s.autoPressed[key] = after[key] && automatic;
  }
}

void RunEvent(Session& s, FuzzInput& in) {
  const uint8_t code = in.Byte() % kEventCount;
  if (code < keypanel::kForeignWatch) {
    keypanel::RunModelEvent(s.sim, static_cast<keypanel::ModelEvent>(code), in);
    return;
  }
  switch (static_cast<WindowEvent>(code)) {
    case kToggleWindow:
      if (s.panel.window() != nullptr) {
        OnWindow(s, [&](QWidget*) { s.sim.SelectMenuEntry(s.entry); });
      } else {
        s.sim.SelectMenuEntry(s.entry);
        CheckDigits(s);
      }
      break;
    case kClickKey: {
      const int key = in.Byte() % keylamp::kKeyCount;
      OnWindow(s, [&](QWidget*) { program::Click(s.panel.keyBox(key)); });
      break;
    }
    case kSelectMode: {
      const int mode = in.Byte() % 2;
      OnWindow(s, [&](QWidget*) { program::SelectItem(s.panel.modeList(), mode); });
      break;
    }
    case kKeyInWindow: {
      static constexpr const char* kKeys[] = {"Space", "Tab", "Escape", "Enter", "Up", "Down"};
      const char* key = kKeys[in.Byte() % 6];
      OnWindow(s, [&](QWidget* window) { program::PressKey(window, key); });
      break;
    }
    case kTick: OnWindow(s, [&](QWidget* window) { agsi::fuzz::DeliverWindowTicks(window); }); break;
    case kUpdate:
      s.sim.UpdateWindows();
      agsi::fuzz::RunPostedEvents();
      CheckDigits(s);
      break;
    case kCloseWindows: OnWindow(s, [&](QWidget*) { s.sim.CloseWindows(); }); break;
    case kForeignWatchCode: keypanel::RunModelEvent(s.sim, keypanel::kForeignWatch, in); break;
    case kEventCount: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  agsi::fuzz::EnsureOffscreenApplication();
  keypanel::StartHost(agsi::fuzz::FlushClosedWindows);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Simulator& sim = keypanel::FreshInput();
  MenuEntry* entry = sim.FindMenuEntry("Key/LEDs");
  FUZZ_CHECK(entry != nullptr, "Keylamp offers no menu entry Key/LEDs");
  Session s{sim, entry, OpenPanel(*entry), {}};
  keypanel::CheckModel();

  FuzzInput in(data, size);
  for (std::size_t events = 0; !in.AtEnd() && events < kMaxEvents; ++events) {
    RunEvent(s, in);
    keypanel::CheckModel();
    CheckPendingKeys(s);
  }
  return 0;
}
