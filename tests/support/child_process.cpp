/*
 * Starts a program with its output streams redirected into pipes, reads both to their end and then
 * collects the exit status, once with Win32 calls and once with POSIX ones. Both pipes have to be
 * drained at the same time, because a child blocked on a full pipe never exits: Windows uses a
 * second thread, POSIX a poll loop. For the same reason the wait for the process comes after the
 * reading. ScopedEnvironment changes this process's own environment, which run_process hands to
 * the child, so it must be alive when the child starts.
 */
#include "support/child_process.hpp"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <thread>

#include "core/utils/text.hpp"
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;
#endif

namespace vxl_test {

bool running_on_windows() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& text) {
  const std::u16string w = core::utils::to_utf16(text);
  return std::wstring(w.begin(), w.end());
}

// The command-line quoting that CommandLineToArgvW and the C runtime undo.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument still needs its pair of quotes, or it would vanish from the child's argument
  // list. Without blanks or quotes an argument goes in unchanged, backslashes included, since they
  // are special only in front of a quote.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
    if (i == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // Doubling keeps the backslashes and the extra one escapes the quote: one backslash before a
      // quote becomes three.
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += arg[i];
  }
  line += L'"';
}

// Reads until ReadFile fails, which happens once every write handle of the pipe is closed, the
// parent's own copies included.
std::string drain(HANDLE pipe) {
  std::string data;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  return data;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // Both ends were created inheritable. The read ends are taken out again, so the child receives
  // only the ends it writes to.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

  std::wstring line;
  append_quoted(line, wide(program));
  for (const auto& arg : args) {
    line += L' ';
    append_quoted(line, wide(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = options.close_stdout ? INVALID_HANDLE_VALUE : out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  const std::wstring cwd = wide(options.working_directory);
  const std::wstring exe = wide(program);
  // Handle inheritance must be on for the redirected streams to reach the child. The command line
  // is passed as a writable buffer because CreateProcessW may modify it, and the null environment
  // means the parent's.
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &startup, &info)) {
    throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
  }
  // These copies must be closed before the draining starts, or the pipes would never report their
  // end.
  CloseHandle(out_write);
  CloseHandle(err_write);
  ProcessResult result;
  std::thread err_reader([&] { result.err = drain(err_read); });
  result.out = drain(out_read);
  err_reader.join();
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  result.exit_code = code;
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  CloseHandle(out_read);
  CloseHandle(err_read);
  return result;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  const std::wstring wname = wide(name_);
  // With no buffer the call returns the size including the terminator, or 0 for an unset variable;
  // the second call returns the length without it. For "abc" that is 4, then 3, hence the resize.
  DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (size > 0) {
    std::wstring buffer(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wname.c_str(), buffer.data(), size);
    buffer.resize(got);
    previous_ = core::utils::from_utf16(std::u16string(buffer.begin(), buffer.end()));
  }
  // A null value removes the variable. The temporary wide string lives until the call has
  // returned.
  SetEnvironmentVariableW(wname.c_str(), value ? wide(*value).c_str() : nullptr);
}

ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironmentVariableW(wide(name_).c_str(), previous_ ? wide(*previous_).c_str() : nullptr);
}

#else

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.close_stdout) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  // File actions run in the order they were added, so the original descriptors are closed only
  // after they were duplicated onto the standard ones.
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  if (!options.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The path is used as given, without a PATH search. Failure comes back as the return value, not
  // in errno.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(rc));

  ProcessResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips entries with a negative descriptor, which is how a finished stream stays in the
      // array. A hangup can arrive without POLLIN and must still lead to a read, which then
      // reports the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exit_code = static_cast<unsigned long>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    // Death by a signal is reported the way shells do: signal 9 gives 137.
    result.exit_code = 128ul + static_cast<unsigned long>(WTERMSIG(status));
  }
  return result;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before setenv or unsetenv can invalidate the pointer from getenv.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // A variable that was unset before is removed again, not left behind as an empty one.
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

#endif

}  // namespace vxl_test
