// Compiled by CTest: whether a front offers a name. The test defines the
// front's header (VXL_FRONT_HEADER), its namespace (VXL_FRONT_NAMESPACE) and
// the name (VXL_FRONT_NAME); the file compiles exactly when the namespace
// holds the name, whatever entity it is (type, function, constant).
#include VXL_FRONT_HEADER

namespace front_probe {
using VXL_FRONT_NAMESPACE::VXL_FRONT_NAME;
}  // namespace front_probe
