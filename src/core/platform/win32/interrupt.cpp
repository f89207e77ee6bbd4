#include "core/platform/interrupt.hpp"

#include <windows.h>

#include <atomic>

namespace core::platform {

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_done{false};
std::atomic<bool> g_installed{false};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_interrupted = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this returns: give the main
      // thread the time to remove its temporary files (the system allows 5 s).
      g_interrupted = true;
      for (int waited = 0; waited < 4500 && !g_done; waited += 50) Sleep(50);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_interrupt_handler() {
  if (!g_installed.exchange(true)) SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool interrupt_requested() noexcept { return g_interrupted; }

void check_interrupt() {
  if (interrupt_requested()) throw Interrupted{};
}

void request_interrupt() noexcept { g_interrupted = true; }
void clear_interrupt() noexcept { g_interrupted = false; }

int interrupt_exit_status() noexcept { return static_cast<int>(0xC000013AUL); }

void interrupt_cleanup_done() noexcept { g_done = true; }

}  // namespace core::platform
