#pragma once
// Whether the program is the active one. Hot buttons and floating toolbars follow it;
// tests replace the query to play activation and deactivation.

#include <functional>

namespace widgets::docks {

bool ApplicationIsActive();
void SetApplicationActiveQuery(std::function<bool()> query);

}  // namespace widgets::docks
