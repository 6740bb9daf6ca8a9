// OS/2 error codes as people read them, for the tools' messages: the constant's name and what it
// means, so that "error 5" never stands alone.
#pragma once

#include <cstdint>
#include <string>

// "OS/2 error 5 (ERROR_ACCESS_DENIED: access denied)"; a code the table does not know keeps its
// number alone.
std::string Os2ErrorText(uint32_t code);
