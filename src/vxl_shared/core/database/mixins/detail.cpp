#include "vxl_shared/core/database/mixins/detail.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>

#include <cxxabi.h>

#include "vxl_shared/core/database/tools/make_saenum.hpp"

namespace vxl_shared::core::database::mixins::detail {

namespace rec = ::core::database::records;
namespace value = ::core::utils::value;
namespace dt = ::core::utils::datetime;

value::Value column_value(rec::Record& record, const rec::ColumnAttribute& attribute) {
  value::Value v = record.read(attribute.key);
  if (const auto* e = dynamic_cast<const tools::SaEnum*>(attribute.expression().column().type.get()))
    return e->member(v);
  return v;
}

std::string class_name(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (const auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

dt::DateTime utc_now() {
  const auto now = std::chrono::system_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  constexpr std::int64_t kPerDay = 86400LL * 1000000LL;
  std::int64_t days = micros / kPerDay;
  std::int64_t rest = micros % kPerDay;
  if (rest < 0) rest += kPerDay, --days;
  dt::DateTime out;
  // days_from_civil counts from 0001-01-01; the Unix epoch is day 719162.
  out.date = dt::civil_from_days(days + 719162);
  out.time.hour = static_cast<int>(rest / 3600000000LL);
  out.time.minute = static_cast<int>(rest / 60000000LL % 60);
  out.time.second = static_cast<int>(rest / 1000000LL % 60);
  out.time.microsecond = static_cast<int>(rest % 1000000LL);
  out.time.utc_offset_seconds = 0;
  return out;
}

}  // namespace vxl_shared::core::database::mixins::detail
