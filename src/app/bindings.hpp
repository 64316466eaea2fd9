// The page's operations, bound to the window in the order the page relies on.
#pragma once

#include "app/app.hpp"
#include "window/host.hpp"

namespace ql {

// Binds the eleven page operations of `app` to `host`. Fails with the first binding that
// fails.
Status bindPageOperations(HostWindow& host, App& app);

}  // namespace ql
