#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core::platform {

// Standard output without line-end translation (Windows); nothing elsewhere.
void set_stdout_binary();

// Prepares the standard streams for the program's own writes: no line-end
// translation by the C runtime (Windows), and a closed pipe reported as a
// write error instead of ending the process (POSIX). Call once at start.
void prepare_standard_streams();

// The platform's text form: every "\n" written as "\r\n" on Windows;
// unchanged elsewhere.
std::string to_text_mode(std::string_view text);

// Writes bytes to standard output / standard error as they are; throws the
// OSError of the failure.
void write_stdout(std::string_view bytes);
void flush_stdout();
void write_stderr(std::string_view bytes);

// The width in columns of the console that standard output writes to;
// nullopt when standard output is no console or its size cannot be read.
std::optional<int> stdout_console_columns();

// The value of an environment variable (UTF-8); nullopt when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace core::platform
