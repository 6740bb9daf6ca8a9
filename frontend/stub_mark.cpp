// The stub's mark (stub_mark.h): kept by the linker although nothing refers to it.
#include "frontend/stub_mark.h"

__attribute__((used, section(".note.mirrandel.stub"), aligned(4)))
const StubMark STUB_MARK = {STUB_MARK_NAME_BYTES, sizeof(uint32_t), STUB_MARK_TYPE, "Mirrandel", STUB_MARK_VERSION};
