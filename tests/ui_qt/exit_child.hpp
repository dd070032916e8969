#pragma once

namespace velorin::ui::qt::testing {

inline constexpr const char* kExitChildFlag = "--exit-child";

// Runs an application whose state owns a thread blocked in a read, closes its
// window soon after start and ends the process the way the program's main does.
[[noreturn]] void run_exit_child();

}  // namespace velorin::ui::qt::testing
