// Stands in for the decimal arithmetic until src/core/utils/decimal.cpp
// lands, so that the dynamic value links: it keeps a decimal's text, orders
// nothing and hashes every decimal alike. Delete this file when decimal.cpp
// exists (the two define the same functions).
#include "core/utils/decimal.hpp"
namespace core::utils::decimal {
Decimal::Decimal() = default;
Decimal Decimal::parse(std::string_view t) { Decimal d; d.digits_ = std::string(t); return d; }
Decimal Decimal::from_int(std::int64_t i) { Decimal d; d.digits_ = std::to_string(i); return d; }
bool Decimal::is_nan() const noexcept { return digits_ == "NaN"; }
std::string Decimal::str() const { return digits_; }
std::string Decimal::repr() const { return "Decimal('" + digits_ + "')"; }
bool operator==(const Decimal& a, const Decimal& b) noexcept { return a.digits_ == b.digits_; }
std::optional<int> Decimal::compare(const Decimal&) const noexcept { return std::nullopt; }
std::optional<int> Decimal::compare(const bigint::BigInt&) const noexcept { return std::nullopt; }
std::optional<int> Decimal::compare(double) const noexcept { return std::nullopt; }
std::int64_t Decimal::py_hash() const { return 0; }
}
