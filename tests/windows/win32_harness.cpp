/*
 * Supplies the shared helpers for the window tests: a visible, active top-level window for the
 * host, message pumps, mouse and keyboard input sent through SendInput, screen captures and PNG
 * files. A test builds a HostMainWindow first, then opens a plug-in window with SelectMenuEntry,
 * then sends input with ClickAt, DragFromTo or PressKey. Each of these pumps messages afterwards,
 * so the target window has handled the input before the test checks the result. Input and capture
 * both work in screen coordinates, so the target window must be on screen and not covered. SavePng
 * and LoadPng share one imaging factory, which is made on first use.
 */
#include "win32_harness.h"

#include <wincodec.h>

#include <chrono>

namespace wintest {

namespace {

constexpr char kHostWindowClass[] = "AgsiTestHostMainWindow";

// Only default handling is needed: the window exists to be shown, activated and to own the plug-in
// window.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterHostClass() {
  // The function-local static runs the registration once per process. Its result is not checked;
  // if registration fails, CreateWindowExA in the constructor returns null.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // System colour brushes are given as the colour index plus one, by Win32 convention.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kHostWindowClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  static_cast<void>(registered);
}

// Drains what is queued without waiting and never calls IsDialogMessage, so a dialog's keyboard
// handling is left entirely to its own window procedure.
void DispatchWaiting() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Send(INPUT input) { SendInput(1, &input, sizeof input); }

INPUT MouseInput(POINT screen, DWORD flags) {
  // Absolute coordinates count 0-65535 across the primary screen.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Rounded up, so that the platform's scaling back lands on the pixel.
  input.mi.dx = (screen.x * 65536 + width - 1) / width;
  input.mi.dy = (screen.y * 65536 + height - 1) / height;
  // With MOUSEEVENTF_ABSOLUTE set, dx and dy are read as normalised coordinates and not as
  // relative motion.
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return input;
}

template <typename T>
struct ComReleaser {
  T* object = nullptr;
  // Holds one reference and releases it at scope end, so every early return in SavePng and LoadPng
  // frees whatever was already made.
  ~ComReleaser() {
    if (object != nullptr) object->Release();
  }
};

IWICImagingFactory* ImagingFactory() {
  // Made once, on the first call's thread, which COM is initialised for. If creation fails, the
  // static stays null, and every later call to SavePng or LoadPng fails at once.
  static IWICImagingFactory* factory = [] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* made = nullptr;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(&made));
    return made;
  }();
  return factory;
}

std::wstring Wide(const std::string& text) {
  // A UTF-8 string never needs more UTF-16 units than it has bytes, so this buffer is large
  // enough. It is then cut to the length written, which is 0, giving an empty string, if the
  // conversion fails.
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

// Our pictures are 0x00RRGGBB; the imaging component's 32-bit BGRA format
// stores the same word little-endian, with alpha made opaque.
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

HostMainWindow::HostMainWindow() {
  RegisterHostClass();
  // Placed at 40,40 with a size of 900 by 700, visible from the start, so that plug-in windows
  // opened later have an active owner on screen.
  window_ = CreateWindowExA(0, kHostWindowClass, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 700, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
  // Lets the activation messages be handled before the first test step sends input.
  Pump(50);
}

HostMainWindow::~HostMainWindow() { DestroyWindow(window_); }

POINT HostMainWindow::ClientOrigin() const {
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  return origin;
}

HWND SelectMenuEntry(agsi::host::Simulator& sim, MenuEntry* entry, const HostMainWindow& host) {
  // The host is brought forward first, so that the plug-in window is opened while the host is the
  // active window.
  SetForegroundWindow(host.handle());
  Pump(30);
  sim.SelectMenuEntry(entry);
  Pump(50);
  // The slot's stored window value is the result; it is null when the plug-in opened nothing.
  return reinterpret_cast<HWND>(entry->slot->window);
}

void CloseWindowOf(MenuEntry* entry) {
  // Calls the slot's own close with the slot itself, and only when a window is recorded, so a
  // TearDown after a failed open does nothing.
  if (entry != nullptr && entry->slot->window != 0) entry->slot->close(entry->slot);
}

void PumpThroughDialog(HWND dialog, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MSG message;
  do {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // While the dialog exists, each message is offered to IsDialogMessage first; a message it
      // handles is not dispatched again.
      if (IsWindow(dialog) && IsDialogMessageA(dialog, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Waits at most 5 ms for new input, so the deadline is checked at least that often. The
    // do-while runs one round even when the time given is 0.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (std::chrono::steady_clock::now() < end);
}

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    DispatchWaiting();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (std::chrono::steady_clock::now() < end);
  // A last drain after the deadline handles messages that arrived during the final wait.
  DispatchWaiting();
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  // The condition is tested before any pumping, so a condition that already holds returns true at
  // once. The timeout is only checked between rounds.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    DispatchWaiting();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

void ClickAt(POINT screen) {
  // The pointer moves first and pauses, so the window sees it arrive before the button goes down.
  // The press and the release are then sent back to back.
  Send(MouseInput(screen, MOUSEEVENTF_MOVE));
  Pump(30);
  Send(MouseInput(screen, MOUSEEVENTF_LEFTDOWN));
  Send(MouseInput(screen, MOUSEEVENTF_LEFTUP));
  Pump(50);
}

void DragFromTo(POINT from, POINT to) {
  Send(MouseInput(from, MOUSEEVENTF_MOVE));
  Pump(30);
  Send(MouseInput(from, MOUSEEVENTF_LEFTDOWN));
  constexpr int kSteps = 5;
  for (int step = 1; step <= kSteps; ++step) {
    // Five evenly spaced moves with truncating division. From (0,0) to (100,50) they land on
    // (20,10), (40,20), (60,30), (80,40) and (100,50), so the last move always reaches `to`.
    const POINT at{from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps};
    Send(MouseInput(at, MOUSEEVENTF_MOVE));
  }
  Send(MouseInput(to, MOUSEEVENTF_LEFTUP));
  Pump(100);
}

void PressKey(WORD virtualKey) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  Send(input);
  // The release reuses the same virtual key, with only the key-up flag added.
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
  Pump(50);
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

POINT CentreOf(HWND window) {
  const RECT rect = WindowRect(window);
  // Integer halves; for a rectangle from 10 to 21, the centre is 15.
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT CaptionPoint(HWND window) {
  const RECT rect = WindowRect(window);
  POINT client{0, 0};
  // Screen position of the client area's top-left corner, whose y value marks where the caption
  // bar ends.
  ClientToScreen(window, &client);
  // Halfway across, halfway between the outer top edge and the client area.
  return {(rect.left + rect.right) / 2, (rect.top + client.y) / 2};
}

Picture CaptureWindow(HWND window) {
  // The outer rectangle is used, so the frame and the caption are included in the capture.
  const RECT rect = WindowRect(window);
  Picture picture;
  picture.width = rect.right - rect.left;
  picture.height = rect.bottom - rect.top;
  picture.pixels.resize(static_cast<std::size_t>(picture.width * picture.height));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Copies from the screen and not from the window itself, so whatever lies on top of the window
  // at that moment is captured.
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, rect.left, rect.top, SRCCOPY);
  // Makes sure the copy has finished before the DIB's bits are read.
  GdiFlush();
  const auto* words = static_cast<const uint32_t*>(bits);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = words[i] & 0x00FFFFFFu;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

bool AnyPixel(const Picture& picture, const RECT& outer, const RECT& area,
              const std::function<bool(uint32_t)>& test) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      // Moves from screen coordinates into picture coordinates. With outer.left 40 and a segment
      // at x 100, the column is 60. Points outside the picture are skipped, not failed.
      const int px = x - outer.left;
      const int py = y - outer.top;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      if (test(picture.At(px, py))) return true;
    }
  }
  return false;
}

bool SavePng(const Picture& picture, const std::string& path) {
  IWICImagingFactory* factory = ImagingFactory();
  if (factory == nullptr) return false;
  ComReleaser<IWICStream> stream;
  ComReleaser<IWICBitmapEncoder> encoder;
  ComReleaser<IWICBitmapFrameEncode> frame;
  if (FAILED(factory->CreateStream(&stream.object))) return false;
  // Opens the file for writing; every failure on this path returns false, and the ComReleaser
  // objects release whatever was already made.
  if (FAILED(stream.object->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE))) return false;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.object))) return false;
  if (FAILED(encoder.object->Initialize(stream.object, WICBitmapEncoderNoCache))) return false;
  if (FAILED(encoder.object->CreateNewFrame(&frame.object, nullptr))) return false;
  if (FAILED(frame.object->Initialize(nullptr))) return false;
  frame.object->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  frame.object->SetPixelFormat(&format);
  // Works on a copy, so the caller's picture keeps a zero top byte while the file gets opaque
  // alpha.
  std::vector<uint32_t> opaque(picture.pixels);
  for (uint32_t& pixel : opaque) pixel |= kOpaque;
  // Rows are packed with no padding: four bytes for each pixel.
  const UINT stride = static_cast<UINT>(picture.width) * 4;
  if (FAILED(frame.object->WritePixels(static_cast<UINT>(picture.height), stride,
                                       static_cast<UINT>(opaque.size() * 4), reinterpret_cast<BYTE*>(opaque.data())))) {
    return false;
  }
  // The frame is committed before the encoder, which is the order WIC needs for the file to be
  // written.
  return SUCCEEDED(frame.object->Commit()) && SUCCEEDED(encoder.object->Commit());
}

Picture LoadPng(const std::string& path) {
  Picture picture;
  IWICImagingFactory* factory = ImagingFactory();
  // Each failure returns a picture of width 0 with no pixels, which the callers' size and pixel
  // comparisons will show.
  if (factory == nullptr) return picture;
  ComReleaser<IWICBitmapDecoder> decoder;
  ComReleaser<IWICBitmapFrameDecode> frame;
  ComReleaser<IWICFormatConverter> converter;
  if (FAILED(factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder.object))) {
    return picture;
  }
  if (FAILED(decoder.object->GetFrame(0, &frame.object))) return picture;
  if (FAILED(factory->CreateFormatConverter(&converter.object))) return picture;
  // The frame is converted to 32-bit BGRA whatever the file holds, so each word is read as
  // 0xAARRGGBB.
  if (FAILED(converter.object->Initialize(frame.object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                          nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
    return picture;
  }
  UINT width = 0;
  UINT height = 0;
  converter.object->GetSize(&width, &height);
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  converter.object->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size() * 4),
                               reinterpret_cast<BYTE*>(picture.pixels.data()));
  // Alpha is dropped so that loaded pictures compare equal to captured ones, which also have a
  // zero top byte.
  for (uint32_t& pixel : picture.pixels) pixel &= 0x00FFFFFFu;
  return picture;
}

}  // namespace wintest
