#pragma once

// Record classes for the read and write service tests (tests), one registry:
//   Maker (maker): id, code unique, name, score REAL, deleted_at (soft
//     deletion); collections `parts` (Part, soft deletion) and `memos` (Memo).
//   Part (part): id, maker_id -> maker.id, name, deleted_at; `maker`.
//   Memo (memo): id, maker_id -> maker.id, body; no soft deletion.
//   Tag (tag): id, maker_id -> maker.id, label; `maker` (Maker has none back).
//   Node (node): id, parent_id -> node.id; `children` (to itself).
//   Item (item) and its joined kind Gear (gear): id, kind, title / size.
//   Alpha, Beta (alpha_id), Gamma (beta_id): `betas` and `gammas`.

#include <string>

#include "core/database/records.hpp"
#include "vxl_shared/core/database.hpp"

namespace svc_records {

namespace rec = core::database::records;

class Soft : public rec::Record, public vxl_shared::core::database::SoftDeleteMixin {
 public:
  using rec::Record::Record;
};

const rec::Registry& registry();
const rec::Mapper& mapper(const char* class_name);
// Creates every table in the database file at `path` (made when missing).
void create_tables(const std::string& path);

}  // namespace svc_records
