// The record API beyond what pydantic's fixtures show: keywords, attributes,
// records as dynamic values, frozen records, tagged unions over built
// records, errors built by hand, and bad input of every size.

#include <gtest/gtest.h>

#include <string>

#include "core/utils/validation.hpp"
#include "core/utils/validation/test_records.hpp"

namespace {

namespace v = core::utils::validation;
namespace value = core::utils::value;
using namespace vxl_test::validation_records;

// Builds records from keywords, dicts, attributes or JSON text, then checks their fields, repr and
// dumps, or the entries of the ValidationError they raise. A refusal is tested by a FAIL right
// after the call inside the try: it returns from the test, so input that is wrongly accepted
// cannot pass. Small helpers turn key and value pairs, or a copy of a record, into dynamic values.
// Records declared between the tests cover defaults, aliases and checks of the whole record, and
// the last group gives very deep, very large or malformed input.
value::Value dict(std::initializer_list<std::pair<value::Value, value::Value>> items) {
  value::Dict d;
  for (const auto& [k, x] : items) d.set(k, x);
  return value::Value::dict(std::move(d));
}

// Puts a copy of the record into a new shared object, so a later change to r does not show in the
// value made here.
template <class R>
value::Value as_value(const R& r) {
  return value::Value(std::shared_ptr<const value::Object>(std::make_shared<R>(r)));
}

TEST(ValidationRecord, KeywordConstructionIsValidated) {
  // The text "3" is accepted for an integer field and stored as the number 3.
  const Item item = Item::construct({{"id", "a"}, {"qty", "3"}});
  EXPECT_EQ(item.id, "a");
  EXPECT_EQ(item.qty, 3);
  EXPECT_EQ(item.model_fields_set(), (std::vector<std::string>{"id", "qty"}));
  try {
    // Three faults in one call: id is absent, "x" is no integer and other is not a field. The
    // entries follow the order of the fields, and the unknown key comes last.
    Item::construct({{"qty", "x"}, {"other", 1}});
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(e.title(), "Item");
    ASSERT_EQ(e.error_count(), 3u);
    EXPECT_EQ(e.errors()[0].type, "missing");
    EXPECT_EQ(e.errors()[1].type, "int_parsing");
    EXPECT_EQ(e.errors()[2].type, "extra_forbidden");
    EXPECT_STREQ(e.type_name(), "ValidationError");
    // Callers that catch ValueError must catch this error too.
    EXPECT_NE(dynamic_cast<const core::utils::ValueError*>(&e), nullptr);
  }
  EXPECT_EQ(Item::model_fields(), (std::vector<std::string_view>{"id", "qty"}));
}

TEST(ValidationRecord, RecordsAreValues) {
  const Item a = Item::construct({{"id", "x"}});
  // Here qty is given as None, while in the record above it is left to its default, so the two
  // differ only in which fields were set.
  const Item b = Item::construct({{"id", "x"}, {"qty", value::Value()}});
  const Item c = Item::construct({{"id", "y"}});
  EXPECT_EQ(value::repr(as_value(a)), "Item(id='x', qty=None)");
  EXPECT_EQ(as_value(a), as_value(b));  // set fields do not count
  EXPECT_FALSE(as_value(a) == as_value(c));
  // A dict with the same keys and values is still not equal to a record.
  EXPECT_FALSE(as_value(a) == dict({{"id", "x"}, {"qty", value::Value()}}));
  EXPECT_THROW(value::hash(as_value(a)), core::utils::TypeError);  // not frozen: unhashable
  const Frozen f1 = Frozen::construct({{"name", "n"}});
  const Frozen f2 = Frozen::construct({{"name", "n"}, {"size", 1}});
  // One size comes from the default and the other is given as 1. Equal records must hash alike, so
  // the set fields may not enter the hash.
  EXPECT_EQ(value::hash(as_value(f1)), value::hash(as_value(f2)));
  EXPECT_EQ(as_value(a).as_object().get_attribute("id"), value::Value("x"));
  // An unknown name gives an empty optional and does not throw.
  EXPECT_FALSE(as_value(a).as_object().get_attribute("nope"));
  // A nested record is a record attribute, and dumps as a mapping.
  const Required r = Required::construct({{"name", "n"}, {"count", 1}, {"child", as_value(a)}});
  EXPECT_EQ(r.child->id, "x");
  EXPECT_EQ(value::repr(*as_value(r).as_object().get_attribute("child")), "Item(id='x', qty=None)");
  // Leaving out unset fields reaches into the nested record: qty is gone from child, just as tags,
  // items and table are gone from the outer one.
  EXPECT_EQ(value::repr(r.model_dump({.exclude_unset = true})), "{'name': 'n', 'count': 1, 'child': {'id': 'x'}}");
  // In a dynamic value, a record dumps through value::Object.
  value::DumpOptions o;
  o.json_mode = true;
  EXPECT_EQ(value::repr(as_value(r).as_object().dump(o)),
            "{'name': 'n', 'count': 1, 'tags': [], 'items': [], 'table': {}, 'child': {'id': 'x', 'qty': None}}");
  // Computed fields are attributes and part of repr.
  const WithComputed w = WithComputed::construct({{"name", " Ab "}});
  // The computed value is made from name: " Ab " loses its spaces and its capital.
  EXPECT_EQ(as_value(w).as_object().get_attribute("normalized"), value::Value("ab"));
}

TEST(ValidationRecord, FrozenRecordsRefuseAssignment) {
  Frozen f = Frozen::construct({{"name", "n"}});
  try {
    // The value 2 would fit the field; the refusal comes from the record being frozen, and its
    // location is the field that was to be set.
    f.set_field("size", value::Value(2));
    FAIL() << "assigned";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u);
    EXPECT_EQ(e.errors()[0].type, "frozen_instance");
    EXPECT_EQ(e.errors()[0].msg, "Instance is frozen");
    EXPECT_EQ(v::loc_text(e.errors()[0].loc), "size");
  }
  // A refused assignment must leave the old value in place.
  EXPECT_EQ(f.size, 1);
  Item i = Item::construct({{"id", "x"}});
  // Assignment validates like construction does, so "4" becomes 4, and the field then counts as
  // set.
  i.set_field("qty", value::Value("4"));
  EXPECT_EQ(i.qty, 4);
  EXPECT_TRUE(i.is_field_set("qty"));
  EXPECT_THROW(i.set_field("qty", value::Value("four")), v::ValidationError);
  // A name that is not a field is a different kind of error from a bad value: AttributeError, not
  // ValidationError.
  EXPECT_THROW(i.set_field("nope", value::Value(1)), core::utils::AttributeError);
}

TEST(ValidationRecord, FromAttributesReadsOnlyDeclaredFields) {
  // WithComputed has `name` (and much else) but no `note`, which has a default.
  const WithComputed w = WithComputed::construct({{"name", "n"}, {"ratio", 2.0}});
  // The source's other attributes, such as ratio, are not reported as extra. The absent note takes
  // its default and stays out of the set fields.
  const Ignoring from = Ignoring::model_validate_attributes(as_value(w));
  EXPECT_EQ(from.repr(), "Ignoring(name='n', note=None)");
  EXPECT_EQ(from.model_fields_set(), (std::vector<std::string>{"name"}));
}

TEST(ValidationRecord, MissingAttributeNamesTheObject) {
  const Item item = Item::construct({{"id", "x"}});
  try {
    // Item has no name, which Frozen requires. There is no value to show for a missing attribute,
    // so the entry's input is the whole object that was read.
    Frozen::model_validate_attributes(as_value(item));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u);
    EXPECT_EQ(e.errors()[0].type, "missing");
    EXPECT_EQ(v::loc_text(e.errors()[0].loc), "name");
    EXPECT_EQ(value::repr(e.errors()[0].input), "Item(id='x', qty=None)");
  }
  try {
    // A number is not an object to read fields from, so it is refused as a whole and not field by
    // field.
    Frozen::model_validate_attributes(value::Value(5));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(e.errors()[0].type, "model_attributes_type");
  }
}

TEST(ValidationRecord, TaggedUnionReadsTheTagOfABuiltRecord) {
  // No component_type is given; the default supplies the tag that the union reads from the record
  // below.
  Shaft shaft = Shaft::model_validate(dict({{"gpi", 1.5}}));
  Holder h = Holder::model_validate(dict({{"payload", as_value(shaft)}}));
  EXPECT_EQ(std::get<Shaft>(h.payload).gpi, 1.5);
  // The record's tag changed after validation: the member it names refuses
  // a record of another type.
  shaft.component_type = K::nock;
  try {
    // Writing the member directly skipped validation, and as_value copies the record again, now
    // with the tag nock. The tag picks Nock, so the location gains "nock" even though the value is
    // still a Shaft.
    Holder::model_validate(dict({{"payload", as_value(shaft)}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u);
    EXPECT_EQ(e.errors()[0].type, "model_type");
    EXPECT_EQ(v::loc_text(e.errors()[0].loc), "payload.nock");
    EXPECT_EQ(e.errors()[0].msg, "Input should be a valid dictionary or instance of Nock");
  }
}

TEST(ValidationRecord, ErrorsBuiltByHandAndTheirCauses) {
  // No record type is needed: the title is free text, and the message is filled from the context,
  // where max_length 3 gives "at most 3 characters".
  const auto e = v::ValidationError::from_entries(
      "ResponseMetadata", {v::make_entry("string_too_long", {std::string("metadata"), std::string("k")},
                                         value::Value("xxxx"),
                                         {{"max_length", value::Value(3)}, {"actual_length", value::Value(4)}})});
  EXPECT_EQ(e.message(),
            "1 validation error for ResponseMetadata\nmetadata.k\n  String should have at most 3 characters "
            "[type=string_too_long, input_value='xxxx', input_type=str]\n    For further information visit "
            "https://errors.pydantic.dev/2.13/v/string_too_long");
  // A validator's ValueError stays reachable, with its own cause.
  try {
    Validated::model_validate(dict({{"label", " "}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& err) {
    ASSERT_EQ(err.error_count(), 1u);
    // Must hold before the rethrow below, since rethrowing a null exception_ptr is undefined.
    ASSERT_TRUE(err.errors()[0].raised);
    try {
      std::rethrow_exception(err.errors()[0].raised);
    } catch (const core::utils::ValueError& raised) {
      EXPECT_EQ(raised.message(), "must not be blank");
    }
  }
}

// The default of n, -5, breaks the field's own bound of 0 on purpose, so a test can tell whether
// defaults are checked.
struct Odd : v::Model<Odd> {
  static constexpr std::string_view model_name = "Odd";
  std::int64_t n = 0;
  std::vector<std::string> tags;
  static constexpr auto fields() {
    return std::tuple{v::field("n", &Odd::n).ge(0).default_value(std::int64_t{-5}),
                      v::field("tags", &Odd::tags).default_empty()};
  }
};

// Extra keys are forbidden so that a field given under its own name, and not its alias, shows up
// as an unknown key.
struct Aliased : v::Model<Aliased> {
  static constexpr std::string_view model_name = "Aliased";
  static constexpr v::Config config{.extra = v::Extra::forbid};
  std::string id;
  static constexpr auto fields() { return std::tuple{v::field("id", &Aliased::id).with_alias("ID")}; }
};

TEST(ValidationRecord, AliasesNameTheInputKeyAndTheDumpByAlias) {
  const Aliased a = Aliased::model_validate(dict({{"ID", "x"}}));
  // Without by_alias a dump uses the field's name, although the input had to use the alias.
  EXPECT_EQ(value::repr(a.model_dump()), "{'id': 'x'}");
  EXPECT_EQ(a.model_dump_json({.by_alias = true}), "{\"ID\":\"x\"}");
  try {
    // One wrong key gives two entries: the alias ID is missing, and id is a key the record does
    // not know.
    Aliased::model_validate(dict({{"id", "x"}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 2u);
    EXPECT_EQ(v::loc_text(e.errors()[0].loc) + " " + e.errors()[0].type, "ID missing");
    EXPECT_EQ(v::loc_text(e.errors()[1].loc) + " " + e.errors()[1].type, "id extra_forbidden");
  }
}

TEST(ValidationRecord, DefaultsAreNotValidatedAndNeverShared) {
  Odd a = Odd::model_validate(dict({}));
  const Odd b = Odd::model_validate(dict({}));
  EXPECT_EQ(a.n, -5);
  // Changing the list of one record must not show in another that was built from the same default.
  a.tags.push_back("x");
  EXPECT_TRUE(b.tags.empty());
  // The same -5 that passes as a default is refused when the input gives it.
  EXPECT_THROW(Odd::model_validate(dict({{"n", -5}})), v::ValidationError);
}

TEST(ValidationRecord, TypesValidateWithoutARecord) {
  // A schema can be used by itself. This one is a list whose elements are told apart by their
  // component_type.
  const auto parts = v::list_of(v::tagged<Part>("component_type"));
  const auto got = v::validate_as(parts, value::Value::list({dict({{"component_type", "nock"}})}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<Nock>(got[0]).size, "m");
  // The same schema drives the dump, and size appears with its default "m" although the input did
  // not give it.
  EXPECT_EQ(value::repr(v::dump_as(parts, got, {.json_mode = true})), "[{'component_type': 'nock', 'size': 'm'}]");
  try {
    v::validate_as(v::tagged<Part>("component_type"), dict({{"component_type", "x"}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    // There is no record to name, so the title is made from the schema: its kind and the members
    // of the union.
    EXPECT_EQ(e.title(), "tagged-union[Shaft,Nock]");
    EXPECT_EQ(e.errors()[0].type, "union_tag_invalid");
  }
  try {
    v::validate_json_as(v::list_of(v::IntSchema{}), "[1, \"x\"]");
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(e.title(), "list[int]");
    // The location is the index in the list: the element 1 is valid, and "x" at index 1 is not.
    EXPECT_EQ(v::loc_text(e.errors()[0].loc), "1");
  }
}

// A check of the whole record that fails as an assertion, and a required
// value held in an optional member.
struct Asserted : v::Model<Asserted> {
  static constexpr std::string_view model_name = "Asserted";
  std::optional<std::int64_t> n;
  // Reads *a.n without a test, which relies on the field check coming first: with n null or absent
  // the error holds just the field's entry, and this function is not reached.
  static void whole(const Asserted& a) {
    // The empty text is deliberate input for the test: the message then ends right after
    // "Assertion failed, ".
    if (*a.n < 0) throw core::utils::AssertionError("");
    if (*a.n == 0) throw core::utils::AssertionError("n is zero");
  }
  static constexpr auto fields() {
    // The schema given here replaces the one an optional member would suggest, so null is refused
    // even though the member could hold it.
    return std::tuple{v::field("n", &Asserted::n, v::required_of(v::IntSchema{})), v::after_validator(&Asserted::whole)};
  }
};

TEST(ValidationRecord, AssertionsAndRequiredValuesInOptionalMembers) {
  struct Case {
    const char* input;
    const char* entries;  // type, location, message
  };
  // The location is between parentheses. It is empty for the two assertions, because a check of
  // the whole record belongs to no field.
  const Case cases[] = {
      {R"({"n": -1})", "assertion_error () Assertion failed, "},
      {R"({"n": 0})", "assertion_error () Assertion failed, n is zero"},
      {R"({"n": null})", "int_type (n) Input should be a valid integer"},
      {R"({})", "missing (n) Field required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string error;
    const value::Value input = *v::read_json(c.input, error);
    try {
      Asserted::model_validate(input);
      FAIL() << "validated";
    } catch (const v::ValidationError& e) {
      // A bad field must not bring a second entry from the check of the whole record.
      ASSERT_EQ(e.error_count(), 1u);
      const auto& x = e.errors()[0];
      EXPECT_EQ(x.type + " (" + v::loc_text(x.loc) + ") " + x.msg, c.entries);
      if (x.loc.empty()) {
        EXPECT_EQ(x.input, input);  // a check of the record shows the record's input
      }
    }
  }
  Asserted a = Asserted::model_validate(dict({{"n", 2}}));
  EXPECT_EQ(a.n, 2);
  // Emptied after validation. The dump writes what the member holds and does not check it, so it
  // gives a null that validation would refuse.
  a.n.reset();
  EXPECT_EQ(a.model_dump_json(), R"({"n":null})");
}

// ---------------------------------------------------------------------------
// Bad input: one ValidationError with every entry, no crash.
TEST(ValidationBadInput, DeepNestingIsRefusedNotRecursed) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  try {
    Floats::model_validate_json("{\"anything\": " + deep + "}");
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u);
    EXPECT_EQ(e.errors()[0].type, "json_invalid");
    // The text before the first bracket is 13 characters long, so column 214 is the 201st bracket.
    // The reader stops there, long before the 100000th.
    EXPECT_EQ(e.errors()[0].msg, "Invalid JSON: recursion limit exceeded at line 1 column 214");
  }
  // A deep value from the caller is kept as is by an Any field and refused,
  // without recursion, where a list of records is expected.
  value::Value v = value::Value::list({});
  // Wraps the empty list 2000 times, which makes 2001 levels.
  for (int i = 0; i < 2000; ++i) v = value::Value::list({v});
  EXPECT_NO_THROW(Floats::model_validate(dict({{"anything", v}})));
  try {
    // The outermost list fits items, but its single element is a list and not a record. That gives
    // one entry, and the levels below are not looked at.
    Required::model_validate(dict({{"name", "n"}, {"count", 1}, {"items", v}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u);
    EXPECT_EQ(e.errors()[0].type, "model_type");
  }
  // Too deep even to show: still one ValidationError.
  for (int i = 0; i < 100000; ++i) v = value::Value::list({v});
  try {
    Item::model_validate(dict({{"id", v}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 1u);
    EXPECT_EQ(e.errors()[0].type, "string_type");
    // The value is now more than 100000 levels deep. The message must put a placeholder in its
    // place, as printing it level by level could exhaust the stack.
    EXPECT_NE(e.message().find("input_value=<unprintable list object>"), std::string::npos);
  }
}

// The same 4300 nines fit count, which holds integers of any size, and overflow qty, which is an
// int64.
TEST(ValidationBadInput, HugeIntegers) {
  const std::string digits(4300, '9');
  const Required r = Required::model_validate_json("{\"name\": \"n\", \"count\": " + digits + "}");
  EXPECT_EQ(r.count.to_string(), digits);
  // An int64 field refuses what it cannot hold.
  try {
    Item::model_validate_json("{\"id\": \"x\", \"qty\": " + digits + "}");
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(e.errors()[0].type, "int_parsing_size");
  }
  try {
    // 10 to the power 40 is far above the int64 maximum of about 9.2 times 10 to the power 18. It
    // arrives as a number and not as text, yet gets the same type of entry.
    Item::model_validate(dict({{"id", "x"}, {"qty", value::Value(value::BigInt::pow10(40))}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(e.errors()[0].type, "int_parsing_size");
  }
  // Even the field for big integers has a limit when reading JSON: 4300 digits pass above, and
  // these 100001 digits do not.
  EXPECT_THROW(Required::model_validate_json("{\"name\": \"n\", \"count\": 1" + std::string(100000, '0') + "}"),
               v::ValidationError);
}

TEST(ValidationBadInput, InvalidUtf8) {
  // Four ways to break UTF-8: a byte that never occurs in it, a two-byte sequence cut short by the
  // closing quote, an encoded surrogate, and a bad byte before the document starts. The bad bytes
  // must give the usual error and a message that can be built.
  for (const std::string& text : {std::string("{\"id\": \"\xff\"}"), std::string("{\"id\": \"a\xc3\"}"),
                                 std::string("{\"id\": \"\xed\xa0\x80\"}"), std::string("\xff{}")}) {
    try {
      Item::model_validate_json(text);
      FAIL() << "validated";
    } catch (const v::ValidationError& e) {
      ASSERT_EQ(e.error_count(), 1u);
      EXPECT_EQ(e.errors()[0].type, "json_invalid");
      EXPECT_FALSE(e.message().empty());
    }
  }
  // Bytes that are no UTF-8, given as a value.
  try {
    // Here there is no JSON to blame, so the entry concerns the string field itself and has a type
    // of its own.
    Item::model_validate(dict({{"id", value::Value::bytes("\xff\xfe")}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    EXPECT_EQ(e.errors()[0].type, "string_unicode");
  }
}

TEST(ValidationBadInput, TenMebibyteTexts) {
  const std::string big(10 * 1024 * 1024, 'x');
  // Valid: kept whole.
  const Item ok = Item::model_validate_json("{\"id\": \"" + big + "\"}");
  EXPECT_EQ(ok.id.size(), big.size());
  // Refused: the entry keeps the input, the text shows it cut.
  try {
    // The negative number adds a second entry, which shows that the huge text does not end
    // validation early.
    Constrained::model_validate(dict({{"short", big}, {"nonneg", -1}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    ASSERT_EQ(e.error_count(), 2u);
    EXPECT_EQ(e.errors()[0].type, "string_too_long");
    EXPECT_EQ(e.errors()[0].input.as_text().size(), big.size());
    // The input has 10485760 characters and the whole message, with both entries, stays below
    // 1000.
    EXPECT_LT(e.message().size(), 1000u);
  }
  try {
    Item::model_validate_json("{\"id\": \"" + big);
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    // The text opens with 8 characters before the first x, so the end is met at column 10485760 +
    // 8 = 10485768, with the string still open.
    EXPECT_EQ(e.errors()[0].msg, "Invalid JSON: EOF while parsing a string at line 1 column " +
                                     std::to_string(big.size() + 8));
  }
}

TEST(ValidationBadInput, EveryEntryAtOnce) {
  // The three elements fail in different ways: a wrong type inside a record, a value that is no
  // record, and a record with several faults at once.
  value::Value items = value::Value::list({dict({{"id", 5}}), value::Value(3), dict({{"qty", "x"}, {"zz", 1}})});
  try {
    Required::model_validate(dict({{"name", value::Value()}, {"items", items}, {"table", dict({{"a", "b"}})}, {"q", 1}}));
    FAIL() << "validated";
  } catch (const v::ValidationError& e) {
    std::vector<std::string> got;
    for (const auto& x : e.errors()) got.push_back(v::loc_text(x.loc) + " " + x.type);
    // Entries follow the order of the declared fields and not of the input, so the absent count
    // stands between name and items, and the unknown q comes last. The same holds inside the third
    // element: id is missing, qty is no integer and zz is unknown.
    EXPECT_EQ(got, (std::vector<std::string>{"name string_type", "count missing", "items.0.id string_type",
                                             "items.1 model_type", "items.2.id missing", "items.2.qty int_parsing",
                                             "items.2.zz extra_forbidden", "table.a int_parsing",
                                             "q extra_forbidden"}));
  }
}

}  // namespace
