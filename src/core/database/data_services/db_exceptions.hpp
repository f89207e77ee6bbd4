#pragma once

// The five errors of the data-service layer. Each carries its message and
// nothing else; none derives from another, and each sits under the general
// kind a caller may catch instead: NotFoundError under LookupError,
// ValidationError under ValueError (the data layer's own invalid value, not
// the validation layer's error), the other three under RuntimeError.

#include "core/utils/errors.hpp"

namespace core::database::data_services::db_exceptions {

VXL_DEFINE_ERROR(NotFoundError, utils::LookupError);
VXL_DEFINE_ERROR(ConflictError, utils::RuntimeError);
VXL_DEFINE_ERROR(ValidationError, utils::ValueError);
VXL_DEFINE_ERROR(OptimisticLockError, utils::RuntimeError);
VXL_DEFINE_ERROR(ReadOnlyViolation, utils::RuntimeError);

}  // namespace core::database::data_services::db_exceptions
