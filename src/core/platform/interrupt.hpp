#pragma once

// Interrupts (Ctrl+C, Ctrl+Break, the console window closed, SIGINT): a
// handler only sets a flag; the program looks at it between steps and ends
// through `Interrupted`, after its cleanup has run.

namespace core::platform {

// The end of the process asked for by an interrupt. A control-flow exit,
// deliberately no std::exception: guards that catch errors let it through.
struct Interrupted {};

// Installs the handler (SetConsoleCtrlHandler / sigaction). Idempotent.
void install_interrupt_handler();

// Whether an interrupt has arrived.
bool interrupt_requested() noexcept;
// Throws Interrupted when an interrupt has arrived.
void check_interrupt();
// Sets the flag as the handler does (tests).
void request_interrupt() noexcept;
// Clears the flag (tests).
void clear_interrupt() noexcept;

// The exit status of an interrupted process: 0xC000013A
// (STATUS_CONTROL_C_EXIT) on Windows, 130 elsewhere.
int interrupt_exit_status() noexcept;

// Tells the handler that the process is about to end, so that a console
// close waiting for the cleanup may return (Windows); nothing elsewhere.
void interrupt_cleanup_done() noexcept;

}  // namespace core::platform
