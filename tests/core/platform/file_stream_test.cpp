#include "core/platform/file_stream.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/install_preflight/snapshot_test_support.hpp"
#include "core/utils/errors.hpp"

namespace fs = core::platform::fs;
using core::platform::file_stream::FileReader;
using core::platform::file_stream::FileWriter;
using namespace snapshot_test;

namespace {

std::string read_all(FileReader& reader, std::size_t piece) {
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    const std::size_t got = reader.read(buffer.data(), buffer.size());
    if (got == 0) return out;
    out.append(buffer, 0, got);
  }
}

TEST(FileStream, ReaderReadsPiecesSizeAndSeeks) {
  TempDir tmp;
  const std::string path = tmp / "f.bin";
  write_bytes(path, "0123456789");
  FileReader reader(path);
  EXPECT_EQ(reader.size(), 10u);
  EXPECT_EQ(read_all(reader, 3), "0123456789");
  reader.seek(7);
  EXPECT_EQ(read_all(reader, 100), "789");
}

// Reading a file must never stand in the way of the program that owns it.
TEST(FileStream, ReaderLeavesTheFileToWritersAndDeleters) {
  TempDir tmp;
  const std::string path = tmp / "owned.bin";
  write_bytes(path, "before");
  {
    FileReader reader(path);
    overwrite_in_place(path, "BEFORE");
    EXPECT_EQ(read_bytes(path), "BEFORE");
    // Windows may keep the name until the reader lets go, but the deletion
    // itself is no sharing violation.
    EXPECT_NO_THROW(fs::remove_file(path));
  }
  EXPECT_FALSE(exists(path));
}

TEST(FileStream, MissingFileAndExclusiveCreation) {
  TempDir tmp;
  EXPECT_THROW(FileReader(tmp / "absent"), core::utils::FileNotFoundError);
  const std::string path = tmp / "new.bin";
  {
    FileWriter writer(path);
    writer.write("abc", 3);
    writer.write("", 0);
    writer.close();
    writer.close();  // once closed, closing again does nothing
  }
  EXPECT_EQ(read_bytes(path), "abc");
  EXPECT_THROW(FileWriter{path}, core::utils::FileExistsError);
  EXPECT_EQ(read_bytes(path), "abc");
}

}  // namespace
