// GoogleTest's Notification for MinGW's win32 thread model, which has no
// std::mutex or std::condition_variable: a manual-reset Windows event
// (gtest_notification_win32.cpp). Included ahead of every source that
// includes GoogleTest in the Windows tests; it includes no Windows header,
// whose macros (far, near, min, max) the tests' names would meet.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify();
    void WaitForNotification();

private:
    void* event_;
};

}  // namespace testing::internal
