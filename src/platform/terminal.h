#pragma once

// Whether the program's standard error shows on a terminal, and how wide that terminal
// is. A command-line job draws a line of progress there that it rewrites in place; a
// file or a pipe must get only the plain lines, since a log full of carriage returns
// and half-drawn lines helps nobody.

#include <optional>

namespace corvane::platform {

// The columns of the terminal that standard error writes to, asked anew on every call
// (the user may resize the window while a job runs); nothing when standard error is no
// terminal. A terminal that does not tell its size counts as 80 columns wide.
std::optional<int> StandardErrorColumns();

} // namespace corvane::platform
