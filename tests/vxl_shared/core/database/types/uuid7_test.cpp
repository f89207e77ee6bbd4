// UUID columns: coercions and their messages, stored bytes in RFC 9562
// order, and 10,000 identifiers of uuid7 checked against the clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "support/scratch_dir.hpp"
#include "vxl_shared/core/database/types.hpp"

namespace {

namespace rec = core::database::records;
namespace value = core::utils::value;
namespace uu = core::utils::uuid;
using vxl_shared::core::database::types::UuidV7Blob;
using vxl_shared::core::database::types::uuid7;

// The first six bytes, 0190a1b2c3d4, are the millisecond field. The 7 that opens the third group
// is the version, and the top two bits of the 8 that opens the fourth are the variant.
const char* const kText = "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b";
// The same identifier as kText, byte for byte in the order its digits are written. The length is
// given so that the string holds exactly sixteen bytes.
const std::string kBytes("\x01\x90\xa1\xb2\xc3\xd4\x7e\x5f\x8a\x6b\x7c\x8d\x9e\x0f\x1a\x2b", 16);

// std::get throws when the value holds another alternative, so a type that stored text could not
// pass on equal characters alone.
std::string stored(const rec::SqlValue& v) { return std::get<rec::Blob>(v).bytes; }

TEST(UuidV7Blob, TheStandardFormsStoreTheSameSixteenBytes) {
  const UuidV7Blob type;
  const std::string upper = "0190A1B2-C3D4-7E5F-8A6B-7C8D9E0F1A2B";
  // One identifier as a UUID object, raw bytes, hyphenated text, upper case, in braces, bare
  // digits and a URN. Each must reach the same blob, or equal keys would miss each other in the
  // database.
  const value::Value forms[] = {value::Value(uu::parse(kText)), value::Value::bytes(kBytes), value::Value(kText),
                                value::Value(upper), value::Value("{" + std::string(kText) + "}"),
                                value::Value("0190a1b2c3d47e5f8a6b7c8d9e0f1a2b"),
                                value::Value("urn:uuid:" + std::string(kText))};
  for (const auto& f : forms) {
    SCOPED_TRACE(value::repr(f));
    EXPECT_EQ(stored(type.process_bind_param(f)), kBytes);
  }
  // None binds as SQL NULL, not as an empty blob.
  EXPECT_EQ(type.process_bind_param(value::Value()), rec::SqlValue());
  EXPECT_EQ(type.ddl(), "BLOB");
  // Most significant byte first, never the GUID field order.
  EXPECT_EQ(static_cast<unsigned char>(stored(type.bind(uu::parse(kText)))[0]), 0x01);
  // A version-4 identifier passes unchanged.
  const uu::Uuid v4 = uu::parse("9f0c4b5e-2d3a-4f1b-9c8d-7e6f5a4b3c2d");
  // The column checks the form and length of an identifier, not its version, so the round trip
  // gives back the same value.
  EXPECT_EQ(std::get<uu::Uuid>(type.result(type.bind(v4))), v4);
}

TEST(UuidV7Blob, RefusalsAndTheirMessages) {
  const UuidV7Blob type;
  struct Case {
    value::Value v;
    const char* type;
    std::string message;
  };
  // Fifteen and seventeen bytes stand on either side of the only accepted length. Refused text is
  // quoted as Python's repr does it: an apostrophe inside switches to double quotes, and the
  // newline shows as a backslash and n.
  const Case cases[] = {
      {value::Value::bytes(kBytes.substr(0, 15)), "ValueError", "UUID bytes must be exactly 16 bytes"},
      {value::Value::bytes(kBytes + "x"), "ValueError", "UUID bytes must be exactly 16 bytes"},
      {value::Value("not-a-uuid"), "ValueError", "Invalid UUID string: 'not-a-uuid'"},
      {value::Value("it's\n"), "ValueError", "Invalid UUID string: \"it's\\n\""},
      {value::Value(std::int64_t{5}), "TypeError", "UuidV7Blob expects uuid.UUID | bytes | bytearray | str | None"},
      {value::Value(1.5), "TypeError", "UuidV7Blob expects uuid.UUID | bytes | bytearray | str | None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(value::repr(c.v));
    try {
      (void)type.process_bind_param(c.v);
      // A non-fatal failure, so the loop still runs the cases that follow.
      ADD_FAILURE() << "accepted";
    } catch (const core::utils::Error& e) {
      EXPECT_STREQ(e.type_name(), c.type);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // The reading error is the cause.
  try {
    (void)UuidV7Blob::coerce_uuid(value::Value("xyz"));
    ADD_FAILURE();
  } catch (const core::utils::ValueError& e) {
    // Fatal on purpose: rethrowing a null exception pointer is undefined behaviour, so the test
    // must stop here when there is no cause.
    ASSERT_TRUE(e.cause());
    try {
      std::rethrow_exception(e.cause());
    } catch (const core::utils::ValueError& cause) {
      EXPECT_EQ(cause.message(), "badly formed hexadecimal UUID string");
    }
  }
  // Bound through a record value.
  EXPECT_THROW((void)type.bind(rec::Datum(true)), core::utils::TypeError);
}

TEST(UuidV7Blob, ReadingWantsSixteenBytes) {
  const UuidV7Blob type;
  EXPECT_EQ(std::get<uu::Uuid>(type.result(rec::SqlValue(rec::Blob{kBytes}))), uu::parse(kText));
  // NULL reads back as None and does not count as a blob of the wrong length.
  EXPECT_TRUE(type.process_result_value(rec::SqlValue()).is_none());
  // Both length and storage class matter. The fourth value is text made of the very sixteen bytes
  // that pass as a blob, and the integer 16 is no length.
  const rec::SqlValue wrong[] = {rec::Blob{kBytes.substr(0, 15)}, rec::Blob{kBytes + "x"}, std::string(kText),
                                 std::string(kBytes), std::int64_t{16}, 1.0};
  for (const auto& w : wrong) {
    try {
      (void)type.result(w);
      ADD_FAILURE() << "accepted";
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), "UUID BLOB from DB was not 16 bytes");
    }
  }
}

// Reads the first six bytes as one 48-bit number, most significant byte first. Bytes 01 90 give
// 0x01, then 0x01 << 8 | 0x90 = 0x190, and so on up to 0x0190A1B2C3D4 for kText.
std::uint64_t millis(const uu::Uuid& u) {
  std::uint64_t ms = 0;
  for (int i = 0; i < 6; ++i) ms = ms << 8 | u.bytes[static_cast<std::size_t>(i)];
  return ms;
}
// The system clock counts from the Unix epoch, as the identifier's time field does; a steady clock
// has no such fixed origin to compare with.
std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

TEST(Uuid7, TenThousandIdentifiers) {
  std::vector<uu::Uuid> ids;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> clock;
  for (int i = 0; i < 10000; ++i) {
    // The clock is read on both sides of each call, so every identifier gets a window of its own
    // and a slow run does not loosen the check.
    const std::uint64_t before = now_ms();
    ids.push_back(uuid7());
    clock.emplace_back(before, now_ms());
  }
  // The set drops duplicates, so the sizes agree only when no identifier came twice.
  std::set<uu::Uuid> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const uu::Uuid& u = ids[i];
    // The high four bits of byte 6 hold the version and the top two bits of byte 8 hold binary 10,
    // the variant. These checks are fatal, so a systematic error is reported once and not
    // thousands of times.
    ASSERT_EQ(u.bytes[6] >> 4, 7) << uu::to_string(u);
    ASSERT_EQ(u.bytes[8] >> 6, 2) << uu::to_string(u);
    ASSERT_EQ(uu::version(u), 7);
    // Seconds held as a double are rounded to the nearest representable
    // value, so the millisecond read from them may be one off either way.
    ASSERT_GE(millis(u) + 1, clock[i].first);
    // In both bounds the slack is added to the larger side, which avoids subtracting from an
    // unsigned number.
    ASSERT_LE(millis(u), clock[i].second + 1);
    // Successive milliseconds sort by time; within one the order is random.
    if (i > 0 && millis(ids[i - 1]) < millis(u)) {
      // Pairs with equal or falling milliseconds are skipped, since only a rising time field
      // decides the order of the bytes.
      ASSERT_LT(ids[i - 1], u);
    }
  }
}

TEST(Uuid7, LayoutOfTimeAndRandomBytes) {
  const std::uint8_t random[10] = {0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5, 6, 7};
  const uu::Uuid u = vxl_shared::core::database::types::compose_uuid7(0x0190A1B2C3D4ULL, random);
  // The time fills the first twelve digits. 0xAB keeps its low half behind the version and becomes
  // 7b, 0xCD stays, and 0xEF keeps six bits behind the variant: 0x2F | 0x80 = 0xAF. The other
  // seven bytes follow unchanged.
  EXPECT_EQ(uu::to_string(u), "0190a1b2-c3d4-7bcd-af01-020304050607");
}

}  // namespace

// A record keyed by a UUID blob whose key is changed moves to the new key
// at the flush, and the later update names the row under it.
TEST(UuidV7Blob, AChangedKeyMovesItsRecord) {
  // The order matters: the registry is built on the metadata and the mapper is a reference
  // obtained from the registry. Statics are destroyed in reverse, so each outlives its user.
  static rec::Metadata metadata;
  static rec::Registry registry(metadata);
  static const rec::Mapper& tagged = registry.map(rec::Declaration{
      .class_name = "Tagged",
      .table = "tagged",
      .columns = {{.name = "uid", .type = std::make_shared<UuidV7Blob>(), .primary_key = true},
                  {.name = "v", .type = rec::types::string()}},
  });
  // Declared before the connection, so the directory is destroyed after this function's hold on
  // the database is released.
  test_support::ScratchDir dir;
  auto connection = std::make_shared<core::database::sqlite::Connection>(dir.path("tagged.db"),
                                                                         core::database::sqlite::OpenMode::read_write_create);
  connection->execute(metadata.create_statements().front());
  const uu::Uuid first = uu::parse(kText);
  const uu::Uuid second = uu::parse("9f0c4b5e-2d3a-4f1b-9c8d-7e6f5a4b3c2d");
  rec::Session s(connection);
  s.add(rec::Record::make(tagged, {{"uid", first}, {"v", std::string("a")}}));
  s.commit();
  // Empties the session, so that the get below has to load the row and does not hand back the
  // object just added.
  s.expunge_all();
  const auto r = s.get(tagged, first);
  ASSERT_NE(r, nullptr);
  r->set("uid", second);
  s.commit();
  // The same object, not a copy, is now found under the new key, and the old key finds nothing.
  EXPECT_EQ(s.get(tagged, second), r);
  EXPECT_EQ(s.get(tagged, first), nullptr);
  r->set("v", std::string("b"));
  // This update must look for the row under the second key. Under the first it would match no row
  // and v would stay "a".
  s.commit();
  // hex() writes upper-case digits, so the final small b is the value of v. A single result also
  // shows that the old row did not stay behind.
  EXPECT_EQ(connection->query_column("SELECT hex(uid) || v FROM tagged"),
            (std::vector<std::optional<std::string>>{"9F0C4B5E2D3A4F1B9C8D7E6F5A4B3C2Db"}));
}
