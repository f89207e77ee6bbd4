/*
 * Checks a logging facility modelled on Python's: a tree of dotted logger names, levels taken from
 * the nearest ancestor that has one, formatted records, and handlers that receive what passes.
 * Tests that log put a ScopedLogCapture in place, log through facility::get and read the captured
 * records or standard error. Because get returns the same logger for the same name, those tests
 * use name prefixes of their own, such as hier_t, and the one that changes levels puts them back
 * to NOTSET.
 */
#include "core/logging/facility.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/platform/interrupt.hpp"
#include "core/platform/local_time.hpp"
#include "core/utils/errors.hpp"
#include "support/log_capture.hpp"

namespace facility = core::logging::facility;
using core::utils::RuntimeError;
using core::utils::ValueError;

namespace {

std::exception_ptr chained(const std::string& outer, const std::string& inner) {
  RuntimeError e(outer);
  // Must come before make_exception_ptr, which copies e along with the cause it has by then.
  e.set_cause(std::make_exception_ptr(ValueError(inner)));
  return std::make_exception_ptr(e);
}

// Standard error as the test captured it. The test program leaves the C
// runtime's text mode on standard error (Windows), so the line ends are
// compared without their CR; child processes check the exact bytes.
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Fails on each record it is given, to show that an error thrown in emit is reported on standard
// error and does not leave the logging call.
class ThrowingHandler : public facility::Handler {
 protected:
  void emit(const facility::LogRecord&) override { throw ValueError("disk full"); }
};

}  // namespace

TEST(LoggingFacility, HierarchyTakesTheNearestAncestorsLevel) {
  facility::Logger& deep = facility::get("hier_t.a.b.c");
  EXPECT_EQ(&deep, &facility::get("hier_t.a.b.c"));
  // No logger exists yet for the names in between, so the parent is the root and not a
  // placeholder.
  EXPECT_EQ(deep.parent(), &facility::root());
  facility::Logger& top = facility::get("hier_t");
  EXPECT_EQ(deep.parent(), &top);  // created later, it is now on the way
  facility::Logger& mid = facility::get("hier_t.a");
  EXPECT_EQ(deep.parent(), &mid);
  EXPECT_EQ(mid.parent(), &top);
  EXPECT_EQ(facility::get("hier_t.ab").parent(), &top);  // a name prefix is no ancestor

  vxl_test::ScopedLogCapture capture(facility::WARNING);
  // Neither deep nor its ancestors have a level yet, so the root's WARNING, set by the capture,
  // decides.
  EXPECT_EQ(deep.effective_level(), facility::WARNING);
  top.set_level(facility::DEBUG);
  EXPECT_EQ(deep.effective_level(), facility::DEBUG);
  mid.set_level(facility::ERROR);
  // The nearer level wins even when it is stricter: ERROR on mid hides DEBUG on top.
  EXPECT_EQ(deep.effective_level(), facility::ERROR);
  deep.warning("dropped");
  deep.error("kept");
  // This name is under top but not under mid, so DEBUG applies. The record still reaches the
  // capture although the root is at WARNING: only the logger called decides, and ancestors' levels
  // are not asked again.
  facility::get("hier_t.x").debug("kept too");
  // NOTSET makes both inherit again, so the info below is measured against the root's WARNING and
  // dropped.
  mid.set_level(facility::NOTSET);
  top.set_level(facility::NOTSET);
  deep.info("below the root's level");
  ASSERT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.records()[0].name, "hier_t.a.b.c");
  EXPECT_EQ(capture.records()[0].level, facility::ERROR);
  EXPECT_EQ(capture.records()[1].message, "kept too");
  EXPECT_EQ(facility::root().name(), "root");
  EXPECT_EQ(&facility::get(""), &facility::root());
}

TEST(LoggingFacility, LevelNames) {
  EXPECT_EQ(facility::level_name(facility::DEBUG), "DEBUG");
  EXPECT_EQ(facility::level_name(facility::CRITICAL), "CRITICAL");
  // A number without a name is printed as "Level" and the number.
  EXPECT_EQ(facility::level_name(25), "Level 25");
}

TEST(LoggingFacility, ErrorReportsFollowPythonsChainOrder) {
  EXPECT_EQ(facility::format_exception(std::make_exception_ptr(ValueError("bad"))), "ValueError: bad\n");
  EXPECT_EQ(facility::format_exception(std::make_exception_ptr(ValueError(""))), "ValueError\n");
  EXPECT_EQ(facility::format_exception(chained("outer", "inner")),
            "ValueError: inner\n\nThe above exception was the direct cause of the following exception:\n\n"
            "RuntimeError: outer\n");
  // Running out of memory takes Python's name and no message, so what() of std::bad_alloc is not
  // printed.
  EXPECT_EQ(facility::format_exception(std::make_exception_ptr(std::bad_alloc())), "MemoryError\n");
  // Other standard exceptions are reported as RuntimeError with their what() text.
  EXPECT_EQ(facility::format_exception(std::make_exception_ptr(std::out_of_range("x"))), "RuntimeError: x\n");
  EXPECT_EQ(facility::format_exception(std::make_exception_ptr(core::platform::Interrupted{})),
            "KeyboardInterrupt\n");
}

TEST(LoggingFacility, FormatterLayoutAndAttachedErrors) {
  // %% gives a single percent sign, and levelno prints INFO as 20.
  const facility::Formatter f("%(asctime)s %(levelname)s %(name)s: %(message)s %% %(levelno)s");
  facility::LogRecord record{"vxl.x", facility::INFO, "hello", std::chrono::system_clock::from_time_t(86400 * 365),
                             nullptr};
  // The expected time goes through the same local_time conversion, so the test holds in whatever
  // zone it runs.
  const std::tm tm = core::platform::local_time(86400 * 365);
  char expected_time[32];
  std::strftime(expected_time, sizeof expected_time, "%Y-%m-%d %H:%M:%S", &tm);
  EXPECT_EQ(f.format(record), std::string(expected_time) + " INFO vxl.x: hello % 20");
  // Fractions of a second are not shown.
  record.created += std::chrono::milliseconds(999);
  // 999 milliseconds are cut off, not rounded up to the next second.
  EXPECT_EQ(f.format_time(record.created), expected_time);

  record.error = chained("outer", "inner");
  // Without a pattern only the message is printed. An attached error follows on a new line, and
  // the line feed that ends its report is dropped.
  const facility::Formatter plain;
  EXPECT_EQ(plain.format(record),
            "hello\nValueError: inner\n\nThe above exception was the direct cause of the following exception:\n\n"
            "RuntimeError: outer");
  record.message = "ends with a line feed\n";
  record.error = std::make_exception_ptr(ValueError("v"));
  // The message already ends its line, so no second line feed is put before the error.
  EXPECT_EQ(plain.format(record), "ends with a line feed\nValueError: v");

  // A bad pattern is refused when the formatter is built, not at the first record.
  EXPECT_THROW(facility::Formatter("%(nope)s"), ValueError);
  EXPECT_THROW(facility::Formatter("%d"), ValueError);
}

TEST(LoggingFacility, AFailingHandlerNeverReachesTheCaller) {
  vxl_test::ScopedLogCapture capture(facility::DEBUG);
  facility::root().add_handler(std::make_shared<ThrowingHandler>());
  testing::internal::CaptureStderr();
  facility::get("fail_t").info("it's here");
  const std::string err = without_cr(testing::internal::GetCapturedStderr());
  // The message is shown as Python's repr, which takes double quotes here because the text holds
  // an apostrophe.
  EXPECT_EQ(err, "--- Logging error ---\nValueError: disk full\nMessage: \"it's here\"\nArguments: ()\n");
  // The other handler still had the record.
  EXPECT_EQ(capture.messages("fail_t"), std::vector<std::string>{"it's here"});
}

TEST(LoggingFacility, LastResortWritesWarningsMessageOnly) {
  vxl_test::ScopedLogCapture capture(facility::DEBUG);
  // Leaves the root without a handler while the capture keeps its level at DEBUG. The info below
  // is therefore dropped by the last resort's own WARNING limit, not by the logger.
  facility::root().remove_handler(&capture.handler());
  testing::internal::CaptureStderr();
  facility::get("resort_t").info("not shown");
  facility::get("resort_t").warning("shown", std::make_exception_ptr(ValueError("why")));
  EXPECT_EQ(without_cr(testing::internal::GetCapturedStderr()), "shown\nValueError: why\n");
}

TEST(LoggingFacility, ExceptionAttachesTheErrorBeingHandled) {
  vxl_test::ScopedLogCapture capture(facility::DEBUG);
  try {
    throw ValueError("boom");
  } catch (...) {
    // Has to be called inside the catch block, because outside it there is no current error to
    // attach.
    facility::get("exc_t").exception("failed");
  }
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, facility::ERROR);
  EXPECT_EQ(capture.records()[0].formatted, "failed\nValueError: boom");
}

// Four threads create loggers and log while the main thread keeps changing the root's handlers.
TEST(LoggingFacility, ConcurrentLoggersAndHandlers) {
  vxl_test::ScopedLogCapture capture(facility::DEBUG);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        // Each thread goes round seven names, so creating loggers and looking up existing ones are
        // mixed.
        facility::get("conc_t." + std::to_string(t) + "." + std::to_string(i % 7)).info("m");
      }
    });
  }
  // What this handler receives depends on timing and is not checked. The shared pointer keeps it
  // alive after each removal, while a thread may still be using it.
  auto extra = std::make_shared<vxl_test::CapturingHandler>();
  for (int i = 0; i < 50; ++i) {
    facility::root().add_handler(extra);
    facility::root().remove_handler(extra.get());
  }
  // All threads have to finish before the count is read and the capture goes away.
  for (auto& th : threads) th.join();
  // 4 threads times 200 records: none lost and none delivered twice.
  EXPECT_EQ(capture.records().size(), 800u);
}
