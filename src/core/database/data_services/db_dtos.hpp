#pragma once

// The small shared records of the data-service layer: a page of results
// (`Page`), the outcome of an upsert (`UpsertResult`), the transaction policy
// of a data-changing use case (`TxPolicy`) and the execution context that a
// use case hands to the use cases it calls (`UseCaseExecutionCtx`).
//
// Construction takes the fields in order or by designated initialiser;
// nothing is validated or converted. Two records are equal when their fields
// are equal one by one; sessions and data services compare by identity.
// `Page`, `TxPolicy` and `UseCaseExecutionCtx` are immutable (their fields
// are const); `UpsertResult` is mutable. `repr` gives Python's dataclass form
// "TxPolicy(manage_uow=True, use_savepoint=False)". Values of these types may
// be read from any number of threads at once.
//
// Errors: `Page::pages` throws ZeroDivisionError for a page size of 0 and
// OverflowError when the count does not fit 64 bits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/data_services/printable.hpp"
#include "core/database/records/mapper.hpp"
#include "core/database/records/session.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/value.hpp"

namespace core::database::data_services::core_data_svc_base {
class CoreDataSvcBase;
}

namespace core::database::data_services::db_dtos {

namespace detail {
// (total + per_page - 1) // per_page, rounding toward negative infinity.
std::int64_t floor_pages(std::int64_t total, std::int64_t per_page);
}  // namespace detail

template <typename M>
struct Page {
  const std::vector<M> items;
  const std::int64_t total;
  const std::int64_t page_num;
  const std::int64_t per_page;

  // The number of pages `total` items fill at `per_page` a page: -15 items
  // at 10 a page give -1.
  std::int64_t pages() const { return detail::floor_pages(total, per_page); }

  friend bool operator==(const Page&, const Page&) = default;

  std::string repr() const {
    using printable::repr_of;
    return "Page(items=" + repr_of(items) + ", total=" + std::to_string(total) +
           ", page_num=" + std::to_string(page_num) + ", per_page=" + std::to_string(per_page) + ")";
  }
};

template <typename M = records::RecordPtr>
struct UpsertResult {
  bool created;
  const records::Mapper* model_class;
  // The state before the upsert (a column snapshot), or none.
  std::optional<utils::value::Dict> before;
  M after;
  std::optional<utils::uuid::Uuid> uid = std::nullopt;
  std::optional<utils::uuid::Uuid> local_uid = std::nullopt;

  friend bool operator==(const UpsertResult& a, const UpsertResult& b) {
    auto before_equal = [&] {
      if (a.before.has_value() != b.before.has_value()) return false;
      if (!a.before) return true;
      return utils::value::Value::dict(*a.before) == utils::value::Value::dict(*b.before);
    };
    return a.created == b.created && a.model_class == b.model_class && before_equal() && a.after == b.after &&
           a.uid == b.uid && a.local_uid == b.local_uid;
  }

  std::string repr() const {
    using printable::repr_of;
    auto uid_repr = [](const std::optional<utils::uuid::Uuid>& u) {
      return u ? utils::value::repr(utils::value::Value(*u)) : std::string("None");
    };
    return "UpsertResult(created=" + repr_of(created) + ", model_class=" + repr_of(model_class) +
           ", before=" + (before ? repr_of(*before) : std::string("None")) + ", after=" + repr_of(after) +
           ", uid=" + uid_repr(uid) + ", local_uid=" + uid_repr(local_uid) + ")";
  }
};

struct TxPolicy {
  // The use case manages a unit of work of its own.
  const bool manage_uow = true;
  // Its work runs in a savepoint inside an enclosing unit of work.
  const bool use_savepoint = false;

  friend bool operator==(const TxPolicy&, const TxPolicy&) = default;
  std::string repr() const;
};

// The values `UseCaseExecutionCtx::root` and `child` take, each by name and
// each none unless given.
struct ExecutionCtxArgs {
  std::optional<TxPolicy> tx_policy = std::nullopt;
  records::Session* session = nullptr;
  core_data_svc_base::CoreDataSvcBase* data_service = nullptr;
};

struct UseCaseExecutionCtx {
  const std::optional<TxPolicy> tx_policy = std::nullopt;
  const bool is_root = true;
  records::Session* const session = nullptr;
  core_data_svc_base::CoreDataSvcBase* const data_service = nullptr;

  // The context of a root call and of a child call: the given values, nothing
  // taken from any other context.
  static UseCaseExecutionCtx root(const ExecutionCtxArgs& shared = {});
  static UseCaseExecutionCtx child(const ExecutionCtxArgs& shared = {});

  friend bool operator==(const UseCaseExecutionCtx&, const UseCaseExecutionCtx&) = default;
  std::string repr() const;
};

}  // namespace core::database::data_services::db_dtos
