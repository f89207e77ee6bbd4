#pragma once

// The record layer: declared records over SQLite, their DDL, select
// statements as values and sessions with an identity map, a unit of work and
// transactions. See the headers below for each part's contract.

#include "core/database/records/errors.hpp"
#include "core/database/records/mapper.hpp"
#include "core/database/records/schema.hpp"
#include "core/database/records/session.hpp"
#include "core/database/records/statement.hpp"
#include "core/database/records/types.hpp"
