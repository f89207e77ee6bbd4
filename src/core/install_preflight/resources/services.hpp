#pragma once

// The services of the installer migration resources that the `resources`
// command calls.

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/manifest.hpp"
#include "core/install_preflight/resources/plan.hpp"
#include "core/install_preflight/resources/verify.hpp"
