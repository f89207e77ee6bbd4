/*
 * Checks the wrapper that logs a service call. log_call() takes an optional label, then the method
 * name, and the result is called with the service, its captured arguments and the body. It writes
 * an enter line, runs the body, passes its result on, and ends with an exit or an error line that
 * carries the duration. The correlation id is kept per thread and outlives a test, so a test that
 * sets one puts it back to none.
 */
#include "core/database/data_services/call_logging.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <thread>

#include "core/database/data_services/fixture.hpp"
#include "core/utils/errors.hpp"
#include "support/log_capture.hpp"
#include "support/widget_records.hpp"

namespace cl = core::database::data_services::call_logging;
namespace lg = core::logging::logger;
namespace fac = core::logging::facility;
namespace value = core::utils::value;
using data_services_test::decode;
using data_services_test::section;

namespace {

// The wrapper writes to this member when the service has one. The name appears in records with
// "vxl." in front.
struct Service {
  fac::Logger* logger = &lg::get_logger("test.call_logging.Service");
};
// Has no logger member, which makes the wrapper fall back to its module's logger.
struct NoLogger {};

// `prefix` followed by "duration_ms=" and a number with two decimals.
bool duration_line(const std::string& line, const std::string& prefix) {
  const std::string head = prefix + "duration_ms=";
  if (line.rfind(head, 0) != 0) return false;
  const std::string number = line.substr(head.size());
  const auto dot = number.find('.');
  // "0.12" has its dot at 1 and a size of 4, which is 1 + 3. A dot at 0, as in ".12", is refused
  // because a digit must come first.
  if (dot == std::string::npos || dot == 0 || number.size() != dot + 3) return false;
  for (std::size_t i = 0; i < number.size(); ++i)
    if (i != dot && !std::isdigit(static_cast<unsigned char>(number[i]))) return false;
  return true;
}

// fields() pairs each printed name with a pointer to its member, so options() can walk the struct
// without knowing its type. What counts is whether an optional is engaged, not its value.
struct ListOptions {
  std::optional<std::int64_t> limit = std::nullopt;
  std::optional<std::string> order = std::nullopt;
  std::optional<bool> include_deleted = std::nullopt;
  static auto fields() {
    return std::tuple{std::pair{"limit", &ListOptions::limit}, std::pair{"order", &ListOptions::order},
                      std::pair{"include_deleted", &ListOptions::include_deleted}};
  }
};

}  // namespace

TEST(CallLogging, ArgumentFormsAgainstPython) {
  for (const auto& c : section("call_args").as_sequence()) {
    const auto& d = c.as_dict();
    cl::CallArgs args;
    for (const auto& a : d.find("args")->as_sequence()) args.args.push_back(value::repr(decode(a)));
    for (const auto& kv : d.find("kwargs")->as_sequence())
      args.kw(kv.as_sequence()[0].as_text(), decode(kv.as_sequence()[1]));
    const std::string line = cl::detail::enter_line("op", std::nullopt, args);
    const std::string expected = "enter op corr_id=None args=" + d.find("args_text")->as_text() +
                                 " kwargs=" + d.find("kwargs_text")->as_text();
    EXPECT_EQ(line, expected);
  }
  // 120 characters stay whole, 121 are cut to 117 and "...".
  EXPECT_EQ(cl::shorten(value::Value(std::string(118, 'x'))).size(), 120u);
  // The repr adds two quotes, so 119 characters become 121. The cut keeps the opening quote and
  // 116 letters, then adds three dots: 120 in all, without the closing quote.
  EXPECT_EQ(cl::shorten(value::Value(std::string(119, 'x'))), "'" + std::string(116, 'x') + "...");
}

TEST(CallLogging, LinesOfACall) {
  vxl_test::ScopedLogCapture capture;
  const Service svc;
  cl::set_corr_id(std::nullopt);
  const auto logged = cl::log_call()("get");
  const int result = logged(svc, cl::CallArgs::positional(7).kw("name", "abc"), [] { return 42; });
  EXPECT_EQ(result, 42);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "vxl.test.call_logging.Service");
  EXPECT_EQ(records[0].level, fac::DEBUG);
  // Arguments are turned into repr text first and then printed as strings, hence the double
  // quoting: 7 becomes '7', and 'abc', which already holds single quotes, is wrapped in double
  // ones.
  EXPECT_EQ(records[0].message, "enter get corr_id=None args=('7',) kwargs={'name': \"'abc'\"}");
  EXPECT_TRUE(duration_line(records[1].message, "exit get corr_id=None ")) << records[1].message;

  // A name overrides the label; the empty name labels as none does.
  EXPECT_EQ(cl::log_call("custom")("get").label(), "custom");
  EXPECT_EQ(cl::log_call("")("get").label(), "get");

  // Without a logger member the module's logger writes; no arguments give () and {}.
  capture.handler().clear();
  // The body returns nothing here, so the wrapper must also handle void.
  cl::log_call()("close")(NoLogger{}, {}, [] {});
  records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "vxl.core.database.data_services.data_svc_common");
  EXPECT_EQ(records[0].message, "enter close corr_id=None args=() kwargs={}");
}

TEST(CallLogging, OptionsRecordsAndClasses) {
  vxl_test::ScopedLogCapture capture;
  const Service svc;
  const auto& widget = widget_test::mapper("Widget");
  auto record = core::database::records::Record::make(widget, {{"id", std::int64_t{7}}});
  // Designated initialisers keep declaration order; unengaged members are left out.
  cl::log_call()("list")(svc, cl::CallArgs::positional(widget, record).options(ListOptions{.limit = 5, .include_deleted = false}),
                        [] {});
  // include_deleted is false yet engaged, so it is printed; order is unset and missing. A record
  // shows as its class and id, without its other fields.
  EXPECT_EQ(capture.records().at(0).message,
            "enter list corr_id=None args=(\"<class 'Widget'>\", '<Widget id=7>') "
            "kwargs={'limit': '5', 'include_deleted': 'False'}");
  capture.handler().clear();
  // Keys are logged in the order they were inserted, qty before name, and are not sorted.
  value::Dict fields{{"qty", 3}, {"name", "n"}};
  cl::log_call()("create")(svc, cl::CallArgs::positional(widget).mapping(fields), [] {});
  EXPECT_EQ(capture.records().at(0).message,
            "enter create corr_id=None args=(\"<class 'Widget'>\",) kwargs={'qty': '3', 'name': \"'n'\"}");
}

TEST(CallLogging, CorrelationIdReadAtEntry) {
  vxl_test::ScopedLogCapture capture;
  const Service svc;
  cl::set_corr_id("first");
  // The body changes the id while the call runs. The exit line must still carry "first", so that
  // both lines of one call can be matched; only the next call shows "second".
  cl::log_call()("op")(svc, {}, [] { cl::set_corr_id("second"); });
  cl::log_call()("op")(svc, {}, [] {});
  cl::set_corr_id(std::nullopt);
  cl::log_call()("op")(svc, {}, [] {});
  const auto m = capture.messages();
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0], "enter op corr_id=first args=() kwargs={}");
  EXPECT_NE(m[1].find("exit op corr_id=first "), std::string::npos);
  EXPECT_EQ(m[2], "enter op corr_id=second args=() kwargs={}");
  EXPECT_EQ(m[4], "enter op corr_id=None args=() kwargs={}");
  // Each thread has its own id.
  cl::set_corr_id("main");
  // Starts with a value the thread must overwrite, so a nullopt afterwards really comes from the
  // new thread. The join comes before the read, which rules out a race on seen.
  std::optional<std::string> seen = "unset";
  std::thread([&] { seen = cl::corr_id_var.get(); }).join();
  EXPECT_EQ(seen, std::nullopt);
  EXPECT_EQ(cl::corr_id_var.get(), "main");
  cl::set_corr_id(std::nullopt);
}

TEST(CallLogging, FailuresRethrowTheVeryObject) {
  vxl_test::ScopedLogCapture capture;
  const Service svc;
  const core::utils::ValueError* thrown = nullptr;
  const core::utils::ValueError* caught = nullptr;
  try {
    cl::log_call()("update")(svc, {}, [&] {
      try {
        throw core::utils::ValueError("broken");
      } catch (core::utils::ValueError& e) {
        // The bare throw passes on this same object. Its address can match the one caught outside
        // only if the wrapper neither copies the exception nor wraps it in another.
        thrown = &e;
        throw;
      }
    });
  } catch (core::utils::ValueError& e) {
    caught = &e;
  }
  EXPECT_EQ(caught, thrown);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].level, fac::ERROR);
  EXPECT_TRUE(duration_line(records[1].message, "error update corr_id=None ")) << records[1].message;
  // The type and text of the error are in the formatted record, while the message itself holds
  // just the label, id and duration.
  EXPECT_NE(records[1].formatted.find("ValueError: broken"), std::string::npos) << records[1].formatted;

  // Throws that are no errors pass without an error line.
  capture.handler().clear();
  struct Interrupt {};
  // Interrupt derives from no exception class, so the wrapper lets it through and the enter line
  // stays the only record.
  EXPECT_THROW(cl::log_call()("op")(svc, {}, [] { throw Interrupt{}; }), Interrupt);
  EXPECT_EQ(capture.records().size(), 1u);
}
