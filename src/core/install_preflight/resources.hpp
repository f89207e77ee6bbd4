#pragma once

// The installer migration resources' front: the services that the
// `resources` command calls, as core/install_preflight/resources/services.hpp
// gathers them (the constants, the errors, the manifest, the plan and the
// verification). Including it registers nothing.

#include "core/install_preflight/resources/services.hpp"
