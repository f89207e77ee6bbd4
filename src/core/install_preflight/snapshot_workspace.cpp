#include "core/install_preflight/snapshot_workspace.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

#include "core/install_preflight/snapshot.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/known_folders.hpp"
#include "core/platform/private_folder.hpp"
#include "core/platform/sha256.hpp"

namespace core::install_preflight::snapshot {

namespace fs = platform::fs;
using platform::file_stream::FileReader;
using platform::file_stream::FileWriter;

namespace {

// Bytes read per step by the hashing copy and by the re-hash.
constexpr std::size_t CHUNK = 1048576;

constexpr std::string_view FOLDER_PREFIX = "vxl-preflight-";
constexpr std::string_view NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyz0123456789_";
constexpr std::size_t NAME_LENGTH = 8;
constexpr int CLOSE_ATTEMPTS = 6;

// The first bytes of a rollback journal's header, and the last of its
// super-journal trailer.
constexpr std::array<unsigned char, 8> JOURNAL_MAGIC{0xd9, 0xd5, 0x05, 0xf9,
                                                     0x20, 0xa1, 0x63, 0xd7};

FileReader open_reader(const SnapshotSeams& seams, const std::string& path) {
  return seams.open_source ? seams.open_source(path) : FileReader(path);
}

// Reads `reader` to its end in pieces, hands each piece to `sink` and returns
// the SHA-256 of the bytes read. An interrupt is noticed between pieces.
template <typename Sink>
std::string read_hashing(FileReader& reader, Sink&& sink) {
  platform::Sha256 digest;
  const auto buffer = std::make_unique<unsigned char[]>(CHUNK);
  for (;;) {
    platform::check_interrupt();
    const std::size_t got = reader.read(buffer.get(), CHUNK);
    if (got == 0) break;
    digest.update(buffer.get(), got);
    sink(buffer.get(), got);
  }
  return digest.hex_digest();
}

// Copies `source` to the new file `destination` and returns the SHA-256 of
// the bytes copied. The source is opened first, so nothing is created when it
// cannot be; a partly written destination stays where it is.
std::string copy_hashing(const SnapshotSeams& seams, const std::string& source,
                         const std::string& destination) {
  FileReader reader = open_reader(seams, source);
  FileWriter writer(destination);
  const std::string digest = read_hashing(
      reader, [&](const unsigned char* data, std::size_t size) { writer.write(data, size); });
  writer.close();
  return digest;
}

// The SHA-256 of a file's bytes, read the same way.
std::string hash_file(const SnapshotSeams& seams, const std::string& path) {
  FileReader reader = open_reader(seams, path);
  return read_hashing(reader, [](const unsigned char*, std::size_t) {});
}

std::uint32_t big_endian_32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Reads exactly `size` bytes at `offset`; false when the file ends first.
bool read_at(FileReader& reader, std::uint64_t offset, unsigned char* out, std::size_t size) {
  reader.seek(offset);
  while (size > 0) {
    const std::size_t got = reader.read(out, size);
    if (got == 0) return false;
    out += got;
    size -= got;
  }
  return true;
}

// Whether a rollback journal names a super-journal, read as SQLite reads it.
// The journal ends with the name, its length and checksum (both big-endian)
// and the journal magic; a trailer that does not check out names none.
bool names_super_journal(const std::string& journal) {
  FileReader reader(journal);
  const std::uint64_t size = reader.size();
  if (size < 16) return false;
  std::array<unsigned char, 16> trailer{};
  if (!read_at(reader, size - 16, trailer.data(), trailer.size())) return false;
  if (!std::equal(JOURNAL_MAGIC.begin(), JOURNAL_MAGIC.end(), trailer.begin() + 8)) return false;
  const std::uint32_t length = big_endian_32(trailer.data());
  const std::uint32_t checksum = big_endian_32(trailer.data() + 4);
  if (length == 0 || length > size - 16) return false;
  std::vector<unsigned char> name(length);
  if (!read_at(reader, size - 16 - length, name.data(), name.size())) return false;
  // SQLite subtracts the name's bytes as `char`: signed on the platforms it
  // is built for here, unsigned elsewhere. A match either way counts.
  std::uint32_t as_signed = checksum;
  std::uint32_t as_unsigned = checksum;
  for (unsigned char byte : name) {
    as_signed -= static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(byte)));
    as_unsigned -= byte;
  }
  if (as_signed != 0 && as_unsigned != 0) return false;
  return name[0] != 0;
}

std::string pad_number(std::size_t n) {
  std::string text = std::to_string(n);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

}  // namespace

std::string snapshot_parent_in(const std::string& local_app_data) {
  const std::string parent = fs::join(local_app_data, "Temp");
  const auto info = fs::stat_if_exists(parent);
  if (!info || !info->is_directory()) {
    throw SnapshotError("The user's temporary directory is unavailable.");
  }
  return parent;
}

std::string default_snapshot_parent() {
  return snapshot_parent_in(platform::known_folders::local_app_data());
}

SnapshotWorkspace::SnapshotWorkspace(std::string parent, SnapshotSeams seams)
    : parent_(std::move(parent)), seams_(std::move(seams)) {}

const std::string& SnapshotWorkspace::ensure() {
  if (!directory_) {
    const std::string parent = fs::absolute(parent_);
    for (;;) {
      const std::string path =
          fs::join(parent, std::string(FOLDER_PREFIX) +
                               platform::private_folder::random_characters(NAME_LENGTH,
                                                                           NAME_CHARACTERS));
      try {
        platform::private_folder::create_private_directory(path);
      } catch (const utils::FileExistsError&) {
        continue;  // the name is taken: draw another
      }
      directory_ = path;
      break;
    }
  }
  return *directory_;
}

CapturedDatabase SnapshotWorkspace::capture(const std::string& master, std::string_view label) {
  const std::string folder = ensure();
  ++count_;
  const std::string main_copy =
      fs::join(folder, pad_number(count_) + "-" + std::string(label) + ".sqlite");

  const std::array<std::string, 3> sources{master, sidecar(master, COPIED_SIDECARS[0]),
                                           sidecar(master, COPIED_SIDECARS[1])};
  const std::array<std::string, 4> watched{sources[0], sources[1], sources[2],
                                           sidecar(master, "-shm")};
  // Recorded copies: position in `sources` and digest.
  std::vector<std::pair<std::size_t, std::string>> copied;

  try {
    std::vector<Fingerprint> first;
    for (const std::string& path : watched) first.push_back(fingerprint(path));
    if (seams_.after_first_record) seams_.after_first_record();

    if (!first[0].exists) throw SnapshotError("Database file disappeared before capture.");
    if (first[0].is_regular != true) {
      throw SnapshotError("Not a regular file: " + fs::file_name(sources[0]));
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (!first[i].exists) continue;
      if (first[i].is_regular != true) {
        throw SnapshotError("Not a regular file: " + fs::file_name(sources[i]));
      }
      const std::string target =
          i == 0 ? main_copy : sidecar(main_copy, COPIED_SIDECARS[i - 1]);
      copied.emplace_back(i, copy_hashing(seams_, sources[i], target));
    }
    if (seams_.after_copy) seams_.after_copy();

    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (!(fingerprint(watched[i]) == first[i])) {
        throw SourceChangedError("Database files changed during capture.");
      }
    }
    for (const auto& [i, digest] : copied) {
      if (hash_file(seams_, sources[i]) != digest) {
        throw SourceChangedError("Database content changed during capture.");
      }
    }
    // Recovering a hot journal that names a super-journal would make SQLite
    // open that super-journal and its other journals at their own paths,
    // outside the workspace.
    for (const auto& entry : copied) {
      if (entry.first == 2 && names_super_journal(sidecar(main_copy, COPIED_SIDECARS[1]))) {
        throw SnapshotError("Journal refers to a super-journal outside the snapshot.");
      }
    }
  } catch (const SnapshotError&) {
    throw;
  } catch (const utils::OSError& e) {
    SnapshotError error(std::string(e.type_name()) + ": " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }

  // By source path: the master, then "-journal", then "-wal".
  static constexpr std::array<std::size_t, 3> order{0, 2, 1};
  CapturedDatabase result{master, main_copy, {}};
  for (std::size_t i : order) {
    for (const auto& [position, digest] : copied) {
      if (position == i) result.source_hashes.emplace_back(fs::file_name(sources[i]), digest);
    }
  }
  return result;
}

void SnapshotWorkspace::close() {
  if (!directory_) return;
  std::optional<std::string> last_error;
  for (int attempt = 1; attempt <= CLOSE_ATTEMPTS; ++attempt) {
    try {
      if (seams_.remove_tree) {
        seams_.remove_tree(*directory_);
      } else {
        platform::private_folder::remove_tree(*directory_);
      }
    } catch (const utils::FileNotFoundError&) {
      // already gone
    } catch (const utils::OSError& e) {
      last_error = e.message();
    }
    bool gone = false;
    try {
      gone = !fs::lstat_if_exists(*directory_).has_value();
    } catch (const utils::OSError&) {
      gone = false;  // cannot tell: try again
    }
    if (gone) {
      directory_.reset();
      return;
    }
    const std::chrono::milliseconds wait(100 * attempt);
    if (seams_.pause) {
      seams_.pause(wait);
    } else {
      std::this_thread::sleep_for(wait);
    }
  }
  throw SnapshotCleanupError(*directory_, "Snapshot directory could not be removed: " +
                                              last_error.value_or("None"));
}

}  // namespace core::install_preflight::snapshot
