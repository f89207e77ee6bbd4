#pragma once

// The root of the shared code, core. It holds no operation and offers no
// name; including it includes nothing else. The packages have their own
// fronts: core/logging.hpp, core/utils.hpp, core/database.hpp and
// core/install_preflight.hpp.
