#pragma once
// Error notices shown to the person at the console before the program ends.

#include <string>

namespace kv::notify {

// The error box. Without a desktop to show it on, the title and then every non-empty line of
// the text become console-log lines on the error stream; returns at once.
void Error(const std::string& title, const std::string& text);

}  // namespace kv::notify
