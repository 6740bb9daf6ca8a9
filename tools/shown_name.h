// Names and paths as a terminal or a pipe is given them: a name's control characters would
// move the cursor, ring, or start an escape sequence, so they are written as escapes.
#pragma once

#include <string>

// `text` (UTF-8) with every C0 control and DEL escaped (\a \b \t \n \v \f \r, else \xNN: ESC is \x1b),
// every C1 control written \u0080..\u009f, and every byte that is not part of valid UTF-8 \xNN.
// The rest is kept as it is.
std::string ShownName(const std::string& text);
