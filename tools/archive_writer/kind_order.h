// The order of a solid archive whose files are grouped by kind: the directories first, in the
// walk's order, then the files, those of one kind next to each other, so that the code in force
// and the matches at hand serve the next file too. A file's kind is what its first bytes say it is
// (a program or library, a picture, packed data, text, other binary data) and then its name's
// extension; within a kind the walk's order stays.
#pragma once

#include <vector>

#include "tools/archive_writer/directory_walk.h"

namespace writer {

void GroupByKind(std::vector<SourceEntry>& entries);

}  // namespace writer
