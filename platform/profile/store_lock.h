// The lock that makes one update of a store of the prefix (a profile file, the desktop's records)
// one step across processes: an exclusive advisory lock (flock) on "<store>.lock" beside the store.
// Taking it waits while another process holds it; the kernel drops it with the descriptor, so a
// holder that is killed leaves none behind. The lock file holds nothing and stays.
#pragma once

#include <string>

// Takes the lock of the store at `storePath`: the descriptor that holds it, or -1 with errno set.
int LockStore(const std::string& storePath);
// Releases the lock taken by LockStore.
void UnlockStore(int lock);
