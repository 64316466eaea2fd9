// The build version of the release launcher under test. Linked ahead of the library, this
// definition is the one the launcher carries, so the test runs the release start-up without a
// release build of the whole tree.
#include <string_view>

namespace ql {
extern const std::string_view buildVersion = "2026.1010.0049";
}
