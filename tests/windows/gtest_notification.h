// GoogleTest's Notification on a Windows event, for the toolchain's win32
// threads flavour, whose standard library has no std::mutex or
// std::condition_variable for GoogleTest's own. Included ahead of every
// GoogleTest source and test (GTEST_HAS_NOTIFICATION_ tells GoogleTest that
// the class is provided).
#pragma once

#include <windows.h>

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
