#pragma once

// The record layer's errors. Database errors keep the kinds and texts of
// `sqlite.hpp` (IntegrityError, OperationalError, ...): the layer adds no SQL
// and no values to them.

#include "core/utils/errors.hpp"

namespace core::database::records {

// The root of the layer's own errors ("SQLAlchemyError" in Python's terms).
VXL_DEFINE_ERROR(RecordLayerError, utils::Error);
// A declaration the layer cannot use (unnamed check under a convention,
// unknown column, ambiguous relationship).
VXL_DEFINE_ERROR(ArgumentError, RecordLayerError);
// A call that is not valid in the current state.
VXL_DEFINE_ERROR(InvalidRequestError, RecordLayerError);
// Only a rollback is accepted after a failed flush.
VXL_DEFINE_ERROR(PendingRollbackError, InvalidRequestError);
// An attribute of a record without a session cannot be loaded.
VXL_DEFINE_ERROR(DetachedInstanceError, InvalidRequestError);
// A session that has let go of its connection (its workspace was closed).
VXL_DEFINE_ERROR(ResourceClosedError, InvalidRequestError);
// An UPDATE matched no row; an expired record whose row is gone.
VXL_DEFINE_ERROR(StaleDataError, RecordLayerError);
VXL_DEFINE_ERROR(ObjectDeletedError, InvalidRequestError);
// `scalar_one` without a row, or with more than one.
VXL_DEFINE_ERROR(NoResultFound, InvalidRequestError);
VXL_DEFINE_ERROR(MultipleResultsFound, InvalidRequestError);
// An object whose class is not mapped, given where a record is wanted.
VXL_DEFINE_ERROR(NoInspectionAvailable, InvalidRequestError);

}  // namespace core::database::records
