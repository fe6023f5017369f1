// `dizez design` on the real desktop: the design window is drawn by this
// tool's Linux window face, which the Windows build does not have.
#include "commands.h"
#include "tool_error.h"

namespace dizez::tool {

int DesignForm(const DesignOptions&) {
  throw Failure("design: the design window is on Linux only; on Windows use "
                "`dizez properties` to list and set the design-time properties");
}

}  // namespace dizez::tool
