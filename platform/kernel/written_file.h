// The file this process last wrote through a stream and closed. A duplicate of the stream's
// descriptor is kept (taken before the stream's own close, which reports as ever), so that the
// date step that follows sets the times through it rather than opening the name again. That step
// then dates the file this process wrote, also when another program removed or replaced the name
// meanwhile: what that program put there is its own to date.
#pragma once

#include <string>

// Keeps `fd`, a descriptor of the file at `host`; closes the one kept before.
void KeepWrittenFile(const std::string& host, int fd);
// The kept descriptor when it is of `host`, handed over (the caller closes it); -1 otherwise.
// Either way nothing stays kept.
int TakeWrittenFile(const std::string& host);
// Closes the kept descriptor: the process changes names, so the next date step looks again.
void ForgetWrittenFile();
