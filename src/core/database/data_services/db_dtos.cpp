/*
 * Works out page counts and builds the contexts and printable forms of the records; the count is
 * computed in 128 bits and narrowed only after a range check, and an absent policy, session or
 * service prints as None.
 */
#include "core/database/data_services/db_dtos.hpp"

namespace core::database::data_services::db_dtos {

namespace detail {

__extension__ typedef __int128 int128;

std::int64_t floor_pages(std::int64_t total, std::int64_t per_page) {
  if (per_page == 0) throw utils::ZeroDivisionError("integer division or modulo by zero");
  // Adding per_page - 1 to a total near INT64_MAX would overflow 64 bits, so the sum is formed in
  // the wider type.
  const int128 numerator = static_cast<int128>(total) + per_page - 1;
  int128 quotient = numerator / per_page;
  // C++ division drops the fraction toward zero, so an inexact quotient of operands with opposite
  // signs is one too high: -15 items at 10 a page give -6 / 10 = 0, lowered here to -1.
  if ((numerator % per_page != 0) && ((numerator < 0) != (per_page < 0))) --quotient;
  if (quotient > INT64_MAX || quotient < INT64_MIN) throw utils::OverflowError("the page count does not fit 64 bits");
  return static_cast<std::int64_t>(quotient);
}

}  // namespace detail

std::string TxPolicy::repr() const {
  using printable::repr_of;
  return "TxPolicy(manage_uow=" + repr_of(manage_uow) + ", use_savepoint=" + repr_of(use_savepoint) + ")";
}

UseCaseExecutionCtx UseCaseExecutionCtx::root(const ExecutionCtxArgs& shared) {
  return UseCaseExecutionCtx{shared.tx_policy, true, shared.session, shared.data_service};
}

UseCaseExecutionCtx UseCaseExecutionCtx::child(const ExecutionCtxArgs& shared) {
  return UseCaseExecutionCtx{shared.tx_policy, false, shared.session, shared.data_service};
}

std::string UseCaseExecutionCtx::repr() const {
  using printable::repr_of;
  return "UseCaseExecutionCtx(tx_policy=" + (tx_policy ? tx_policy->repr() : std::string("None")) +
         ", is_root=" + repr_of(is_root) + ", session=" + repr_of(session) + ", data_service=" +
         (data_service ? printable::address_form("DataService", data_service) : std::string("None")) + ")";
}

}  // namespace core::database::data_services::db_dtos
