/*
 * Checks the small record types and exceptions that data services hand back. The page cases come
 * from the shared JSON fixture, which holds either an expected page count or an error message for
 * each pair of numbers. The other records are compared with literal values and with their exact
 * Python-style printed text, so changing a default or a field's order shows up here as a text
 * difference.
 */
#include "core/database/data_services/db_dtos.hpp"

#include <gtest/gtest.h>

#include "core/database/data_services/db_exceptions.hpp"
#include "core/database/data_services/fixture.hpp"

namespace dtos = core::database::data_services::db_dtos;
namespace dx = core::database::data_services::db_exceptions;
namespace utils = core::utils;
using data_services_test::section;

TEST(DataServiceRecords, PagesFloorTowardNegativeInfinity) {
  for (const auto& c : section("pages").as_sequence()) {
    const auto& d = c.as_dict();
    const std::int64_t total = d.find("total")->as_int();
    const std::int64_t per_page = d.find("per_page")->as_int();
    SCOPED_TRACE(std::to_string(total) + " / " + std::to_string(per_page));
    // Only total and per_page vary between cases. The two items never match the total, because the
    // count comes from the totals and not from the list.
    const dtos::Page<int> page{{1, 2}, total, 1, per_page};
    if (const auto* expected = d.find("pages")) {
      EXPECT_EQ(page.pages(), expected->as_int());
    } else {
      try {
        (void)page.pages();
        ADD_FAILURE() << "no error";
      } catch (const utils::ZeroDivisionError& e) {
        EXPECT_EQ(e.message(), d.find("message")->as_text());
      }
      // The page itself is still built, compared and printed.
      EXPECT_EQ(page, (dtos::Page<int>{{1, 2}, total, 1, per_page}));
      // This text is fixed, so every fixture case without "pages" must have total 7 and per_page
      // 0. A new error case with other numbers would need the text built from them.
      EXPECT_EQ(page.repr(), "Page(items=[1, 2], total=7, page_num=1, per_page=0)");
    }
  }
}

TEST(DataServiceRecords, EqualityAndPrintedForms) {
  EXPECT_EQ(dtos::TxPolicy{}, (dtos::TxPolicy{.manage_uow = true, .use_savepoint = false}));
  EXPECT_NE(dtos::TxPolicy{}, dtos::TxPolicy{.use_savepoint = true});
  EXPECT_EQ(dtos::TxPolicy{}.repr(), "TxPolicy(manage_uow=True, use_savepoint=False)");

  const auto child = dtos::UseCaseExecutionCtx::child();
  EXPECT_FALSE(child.is_root);
  EXPECT_FALSE(child.tx_policy.has_value());
  // A child starts with nothing inherited: no policy, no session and no service, and it is marked
  // as not being the root.
  EXPECT_EQ(child.session, nullptr);
  EXPECT_EQ(child.data_service, nullptr);
  EXPECT_TRUE(dtos::UseCaseExecutionCtx::root().is_root);
  EXPECT_TRUE(dtos::UseCaseExecutionCtx{}.is_root);
  EXPECT_EQ(dtos::UseCaseExecutionCtx::root(), dtos::UseCaseExecutionCtx{});
  EXPECT_EQ(dtos::UseCaseExecutionCtx::root().repr(),
            "UseCaseExecutionCtx(tx_policy=None, is_root=True, session=None, data_service=None)");
  // A child takes only what it is given; sessions compare by identity.
  int a = 0, b = 0;
  // The two integers only lend distinct addresses. Nothing may dereference these pointers, so
  // comparing or copying a context has to stop at the pointer value.
  auto* sa = reinterpret_cast<core::database::records::Session*>(&a);
  auto* sb = reinterpret_cast<core::database::records::Session*>(&b);
  const auto c1 = dtos::UseCaseExecutionCtx::child({.tx_policy = dtos::TxPolicy{.use_savepoint = true}, .session = sa});
  EXPECT_EQ(c1, dtos::UseCaseExecutionCtx::child({.tx_policy = dtos::TxPolicy{.use_savepoint = true}, .session = sa}));
  EXPECT_NE(c1, dtos::UseCaseExecutionCtx::child({.tx_policy = dtos::TxPolicy{.use_savepoint = true}, .session = sb}));

  // The four values are created, model_class, before and after. The two uid fields are left to
  // their defaults, which the next checks show to be empty.
  dtos::UpsertResult<int> r{true, nullptr, std::nullopt, 5};
  EXPECT_FALSE(r.uid.has_value());
  EXPECT_FALSE(r.local_uid.has_value());
  r.created = false;
  EXPECT_EQ(r, (dtos::UpsertResult<int>{false, nullptr, std::nullopt, 5}));
  EXPECT_EQ(r.repr(), "UpsertResult(created=False, model_class=None, before=None, after=5, uid=None, local_uid=None)");
}

TEST(DataServiceRecords, ErrorsSitUnderTheirGeneralKinds) {
  // Caught by reference to the general kind, so the exception is not sliced and type_name() still
  // answers with the derived name.
  try {
    throw dx::ValidationError("bad");
  } catch (utils::ValueError& e) {
    EXPECT_STREQ(e.type_name(), "ValidationError");
    EXPECT_EQ(e.message(), "bad");
  }
  EXPECT_THROW(throw dx::NotFoundError("x"), utils::LookupError);
  EXPECT_THROW(throw dx::ConflictError("x"), utils::RuntimeError);
  EXPECT_THROW(throw dx::OptimisticLockError("x"), utils::RuntimeError);
  EXPECT_THROW(throw dx::ReadOnlyViolation("x"), utils::RuntimeError);
  // None derives from another.
  bool caught_as_validation = false;
  // Handlers are tried in order. If NotFoundError were a kind of ValidationError, the first
  // handler would take it and set the flag; instead it falls to the general one.
  try {
    throw dx::NotFoundError("x");
  } catch (const dx::ValidationError&) {
    caught_as_validation = true;
  } catch (const utils::Error&) {
  }
  EXPECT_FALSE(caught_as_validation);
}
