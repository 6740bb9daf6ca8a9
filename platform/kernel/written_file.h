// The file this process last wrote through a stream and closed, by host path. The date step that
// follows opens it again only to set its times: that handle opens nothing, takes the status the
// look-up found and sets the times by name without following a link, so the step costs the host
// one call. When another program took the name away meanwhile, the handle stands for the file as
// this process left it, and there is nothing left of it to date (what that program puts there
// next is its own).
#pragma once

#include <sys/stat.h>

#include <string>

// Notes the file at `host` as written and closed; `status` is what is known of it without asking
// the host (a regular file of that size, changed now).
void NoteWrittenFile(const std::string& host, const struct stat& status);
// True, with the noted status, when the last file written is the one at `host`. Either way
// nothing stays noted.
bool TakeWrittenFile(const std::string& host, struct stat& status);
// Forgets the file noted: the process changes names, so the next date step looks again.
void ForgetWrittenFile();
