#pragma once

#include <string>
#include <vector>

namespace core::install_preflight::cli {

// Runs one command with the arguments after the program name; returns the
// process exit status.
int main(const std::vector<std::string>& args);

}  // namespace core::install_preflight::cli
