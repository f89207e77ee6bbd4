/*
 * Records SIGINT in a flag that running code polls through check_interrupt, which throws outside
 * the signal handler.
 */
#include "core/platform/interrupt.hpp"

#include <signal.h>

#include <atomic>

namespace core::platform {

namespace {

volatile sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls that can be restarted resume by themselves, so long work must poll
  // the flag to notice the signal.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool interrupt_requested() noexcept { return g_interrupted != 0; }

void check_interrupt() {
  if (interrupt_requested()) throw Interrupted{};
}

void request_interrupt() noexcept { g_interrupted = 1; }
void clear_interrupt() noexcept { g_interrupted = 0; }

int interrupt_exit_status() noexcept { return 130; }

void interrupt_cleanup_done() noexcept {}

}  // namespace core::platform
