// Captures and normalises one database as the check does, and prints the
// seconds it took: snapshot_bench MASTER PARENT
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "core/install_preflight/normalize.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "core/utils/errors.hpp"

namespace snapshot = core::install_preflight::snapshot;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: snapshot_bench MASTER PARENT\n");
    return 2;
  }
  using clock = std::chrono::steady_clock;
  // The after_copy hook sets this while capture() is running, which splits that one call into a
  // copy part and a remainder. The lambda holds it by reference, so it must outlive the workspace.
  clock::time_point copied_at;
  snapshot::SnapshotSeams seams;
  seams.after_copy = [&] { copied_at = clock::now(); };
  // Built outside the try block so that the handler can still reach it and close it.
  snapshot::SnapshotWorkspace workspace(argv[2], seams);
  try {
    const auto start = std::chrono::steady_clock::now();
    const snapshot::CapturedDatabase captured = workspace.capture(argv[1], "Bench-master");
    const auto captured_at = std::chrono::steady_clock::now();
    snapshot::normalize_snapshot(captured.snapshot);
    const auto end = std::chrono::steady_clock::now();
    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    // The first three figures share their end points and so add up to the total: marks at 0, 2.0,
    // 2.5 and 3.5 s print 2.000, 0.500, 1.000 and 3.500.
    std::printf("copy %.3f re-hash %.3f normalise %.3f total %.3f\n", seconds(copied_at - start),
                seconds(captured_at - copied_at), seconds(end - captured_at), seconds(end - start));
    workspace.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", core::utils::describe(e).c_str());
    // A second failure while closing is swallowed, so the error already printed stays the one
    // reported and the exit code stays 1.
    try {
      workspace.close();
    } catch (...) {
    }
    return 1;
  }
  return 0;
}
