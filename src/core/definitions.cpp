/*
 * Keeps the build's version macro as one string, constructed on first use.
 */
#include "core/definitions.hpp"

#include "core/version.hpp"

namespace core::definitions {

const std::string& get_program_version() {
  static const std::string version = VXL_PROGRAM_VERSION;
  return version;
}

}  // namespace core::definitions
