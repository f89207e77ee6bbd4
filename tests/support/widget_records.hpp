#pragma once

// Small record classes for the data-service tests (tests):
//   Widget (widget): id INTEGER primary key, code unique, owner, label, name,
//     qty; UNIQUE (owner, label). Its records take in ReprMixin ("<Widget id=7>").
//   Gizmo (gizmo): primary key (a, b), tag unique; UNIQUE (a, b), UNIQUE (b, a).
//   Gadget (gadget): id, name; a relationship `widget` to Widget by widget_id.

#include <string>

#include "core/database/records.hpp"

namespace widget_test {

namespace rec = core::database::records;

const rec::Registry& registry();
const rec::Mapper& mapper(const char* class_name);
// Creates the tables in the database file at `path` (made when missing).
void create_tables(const std::string& path);

}  // namespace widget_test
