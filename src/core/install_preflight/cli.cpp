#include "core/install_preflight/cli.hpp"

#include <cstdio>

namespace core::install_preflight::cli {

int main(const std::vector<std::string>& args) {
  (void)args;
  std::fputs(
      "usage: vxl-install-preflight [-h] --session-id SESSION_ID --destination DESTINATION\n"
      "\n"
      "Read-only Vexlo upgrade eligibility check.\n",
      stdout);
  return 0;
}

}  // namespace core::install_preflight::cli
