// Mouse pointers: the system pointers (the arrow and the wait pointer), pointers loaded from
// pointer resources, the current pointer, and a pointer's picture reduced to cells.
#include <cstdio>
#include <map>

#include "platform/display/transcript.h"
#include "platform/pm/pointer_file.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// A handle is a base plus a number: system pointers count up from here by their SPTR_ index, and
// loaded ones from RESOURCE_POINTER_BASE. The two ranges must not meet, because WinSetPointer and
// PointerName tell the kinds apart by the handle's value.
constexpr HPOINTER SYSTEM_POINTER_BASE = 0x00000400;
constexpr LONG LAST_SYSTEM_POINTER = SPTR_WAIT;
constexpr HPOINTER RESOURCE_POINTER_BASE = 0x00000500;
// Each cell shows two pixels of the reduced picture, one above the other.
constexpr char32_t UPPER_HALF_BLOCK = U'▀';

// A resource that fails to parse keeps an entry too, with valid false. Its handle still works in
// WinSetPointer, but there is no picture to draw.
struct LoadedPointer {
    ULONG id = 0;
    bool valid = false;
    PointerImage image;
};

std::map<HPOINTER, LoadedPointer>& Loaded()
{
    // Entries of a std::map stay where they are when others are added, so the picture
    // PointerPicture hands out outlasts later loads, until ForgetLoadedPointers.
    static std::map<HPOINTER, LoadedPointer> loaded;
    return loaded;
}

HPOINTER ArrowPointer() { return SYSTEM_POINTER_BASE + SPTR_ARROW; }

std::string PointerName(HPOINTER pointer)
{
    if (pointer == SYSTEM_POINTER_BASE + SPTR_ARROW)
        return "SPTR_ARROW";
    if (pointer == SYSTEM_POINTER_BASE + SPTR_TEXT)
        return "SPTR_TEXT";
    if (pointer == SYSTEM_POINTER_BASE + SPTR_WAIT)
        return "SPTR_WAIT";
    auto it = Loaded().find(pointer);
    return it != Loaded().end() ? "pointer " + std::to_string(it->second.id) : "none";
}

// Colour indexes run from CLR_WHITE (-2) to CLR_PALEGRAY (15).
constexpr int FIRST_COLOUR = CLR_WHITE;
constexpr int COLOUR_COUNT = CLR_PALEGRAY - CLR_WHITE + 1;

// The colour most pixels of a block have; the background when most are transparent.
int8_t BlockColour(const PointerImage& image, int x0, int y0, int cx, int cy, int8_t background)
{
    // One counter for each colour index, shifted so that CLR_WHITE (-2) is slot 0 and CLR_PALEGRAY
    // (15) is slot 17.
    int counts[COLOUR_COUNT] = {};
    int transparent = 0;
    // Blocks at the right and bottom edges may reach past the picture. Only pixels inside it are
    // counted, and a block wholly outside counts none and becomes background.
    for (int y = y0; y < y0 + cy && y < image.cy; y++) {
        for (int x = x0; x < x0 + cx && x < image.cx; x++) {
            int8_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.cx) + static_cast<size_t>(x)];
            if (p == POINTER_TRANSPARENT) {
                transparent++;
                continue;
            }
            // An inverted pixel has no colour of its own here, so it counts as dark gray.
            if (p == POINTER_INVERTED)
                p = CLR_DARKGRAY;
            if (p >= CLR_WHITE && p <= CLR_PALEGRAY)
                counts[p - FIRST_COLOUR]++;
        }
    }
    int best = -1;
    for (int i = 0; i < COLOUR_COUNT; i++)
        if (best < 0 || counts[i] > counts[best])
            best = i;
    // The leading colour alone must outnumber the transparent pixels. With 30 transparent, 20
    // black and 14 white in a block of 64, the result is the background. Between equal counts the
    // lower index wins.
    return counts[best] > transparent ? static_cast<int8_t>(best + FIRST_COLOUR) : background;
}

constexpr int WAIT_POINTER_SIZE = 32;
constexpr int GLASS_LEFT = 6;     // the hourglass's columns [left, right)
constexpr int GLASS_RIGHT = 26;
constexpr int GLASS_TOP = 2;      // its rows [top, bottom), caps of CAP_ROWS included
constexpr int GLASS_BOTTOM = 30;
constexpr int CAP_ROWS = 3;
constexpr int NECK_HALF_WIDTH = 1;

// The system's wait pointer: an hourglass, black outline, white glass, sand at the bottom.
PointerImage MakeWaitPointer()
{
    PointerImage image;
    image.cx = image.cy = WAIT_POINTER_SIZE;
    image.hotX = image.hotY = WAIT_POINTER_SIZE / 2;
    image.pixels.assign(static_cast<size_t>(image.cx * image.cy), POINTER_TRANSPARENT);
    auto at = [&](int x, int y) -> int8_t& { return image.pixels[static_cast<size_t>(y * image.cx + x)]; };
    // With these constants the middle is row 16, each half of the glass has 11 rows between cap
    // and middle, and the caps reach 10 columns to either side of the centre.
    const int middle = (GLASS_TOP + GLASS_BOTTOM) / 2;
    const int glassRows = middle - (GLASS_TOP + CAP_ROWS);
    const int widest = (GLASS_RIGHT - GLASS_LEFT) / 2 - 1;
    for (int y = GLASS_TOP; y < GLASS_BOTTOM; y++) {
        const bool cap = y < GLASS_TOP + CAP_ROWS || y >= GLASS_BOTTOM - CAP_ROWS;
        const int fromMiddle = y < middle ? middle - 1 - y : y - middle;
        // The half width grows in whole columns with the distance from the middle: 1 at rows 15
        // and 16, and 1 + 8 * 10 / 11 = 8 next to the caps.
        const int half = cap ? widest + 1 : NECK_HALF_WIDTH + (widest - NECK_HALF_WIDTH) * fromMiddle / glassRows;
        const int centre = (GLASS_LEFT + GLASS_RIGHT) / 2;
        for (int x = centre - half; x < centre + half; x++) {
            const bool edge = cap || x == centre - half || x == centre + half - 1;
            const bool sand = y >= middle + glassRows / 2 || (y < middle && y >= middle - 2);
            at(x, y) = static_cast<int8_t>(edge ? CLR_BLACK : (sand ? CLR_BROWN : CLR_WHITE));
        }
    }
    return image;
}

}  // namespace

// Null for the arrow and the text pointer, for unknown handles and for resources that did not
// parse, so callers must test the result. The wait picture is built once, on first use.
const PointerImage* PointerPicture(HPOINTER pointer)
{
    if (IsWaitPointer(pointer)) {
        static const PointerImage wait = MakeWaitPointer();
        return &wait;
    }
    auto it = Loaded().find(pointer);
    return it != Loaded().end() && it->second.valid ? &it->second.image : nullptr;
}

// Loading the same id again gives the same handle. Zero means that the resource does not exist;
// one that exists but cannot be parsed still gets a handle.
HPOINTER LoadPointerResource(ULONG id)
{
    auto& loaded = Loaded();
    for (const auto& [handle, pointer] : loaded)
        if (pointer.id == id)
            return handle;
    const RESOURCEDEF* res = FindResource(0, RT_POINTER, id);
    if (res == nullptr)
        return 0;
    LoadedPointer pointer;
    pointer.id = id;
    std::string error;
    pointer.valid = ParsePointerFile(static_cast<const uint8_t*>(res->data), res->count, pointer.image, error);
    if (!pointer.valid)
        std::fprintf(stderr, "os2: pointer resource %u cannot be shown: %s\n", static_cast<unsigned>(id), error.c_str());
    // The count can serve as the next number because entries are never removed singly: the first
    // handle is 0x500, and with three loaded the next is 0x503.
    const HPOINTER handle = RESOURCE_POINTER_BASE + static_cast<HPOINTER>(loaded.size());
    // A failed pointer is stored as well, so the next request finds it in the loop above and
    // neither parses nor reports it again.
    loaded[handle] = std::move(pointer);
    return handle;
}

// Pictures obtained from PointerPicture for loaded pointers must not be used after this, and
// handle numbers start again at the base.
void ForgetLoadedPointers() { Loaded().clear(); }

bool IsWaitPointer(HPOINTER pointer) { return pointer == SYSTEM_POINTER_BASE + SPTR_WAIT; }

// The cell at col, row takes the picture's top left corner; the hot spot plays no part. False,
// with nothing drawn, for system pointers and for pictures that did not parse.
bool DrawPointer(CellBuffer& screen, const CellRect& clip, HPOINTER pointer, int col, int row, int8_t background)
{
    auto it = Loaded().find(pointer);
    if (it == Loaded().end() || !it->second.valid)
        return false;
    const PointerImage& image = it->second.image;
    const int halfCy = OS2EMU_CELL_CY / 2;
    // Rounded up so that a partly filled cell is still drawn: with cells 8 pixels wide, 32 pixels
    // take 4 columns and 33 take 5.
    const int cols = (image.cx + OS2EMU_CELL_CX - 1) / OS2EMU_CELL_CX;
    const int rows = (image.cy + OS2EMU_CELL_CY - 1) / OS2EMU_CELL_CY;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            const int x = c * OS2EMU_CELL_CX;
            const int y = r * OS2EMU_CELL_CY;
            const int8_t top = BlockColour(image, x, y, OS2EMU_CELL_CX, halfCy, background);
            const int8_t bottom = BlockColour(image, x, y + halfCy, OS2EMU_CELL_CX, halfCy, background);
            // The half block shows the foreground above and the background below. When both halves
            // agree, a space shows that one colour.
            PutCell(screen, clip, col + c, row + r, top == bottom ? U' ' : UPPER_HALF_BLOCK, top, bottom);
        }
    }
    return true;
}

}  // namespace pm

using namespace pm;

// A stored 0 means that no pointer is set, and the arrow is reported for it.
HPOINTER WinQueryPointer(HWND)
{
    const HPOINTER current = Pm().pointer;
    return current != 0 ? current : ArrowPointer();
}

BOOL WinSetPointer(HWND, HPOINTER pointer)
{
    const bool system = pointer > SYSTEM_POINTER_BASE && pointer <= SYSTEM_POINTER_BASE + LAST_SYSTEM_POINTER;
    if (pointer != 0 && !system && Loaded().count(pointer) == 0)
        return FALSE;
    // The comparison uses the reported pointer, so choosing the arrow while none is set changes
    // nothing. An unchanged pointer writes no transcript line and causes no refresh, yet the call
    // succeeds.
    if (WinQueryPointer(HWND_DESKTOP) != pointer) {
        Pm().pointer = pointer;
        TranscriptLine("pointer: " + PointerName(pointer));
        RefreshIfLive();
    }
    return TRUE;
}

// The handle is computed from the index alone, so nothing is loaded and there is nothing to
// release.
HPOINTER WinQuerySysPointer(HWND, LONG index, BOOL)
{
    if (index < SPTR_ARROW || index > LAST_SYSTEM_POINTER)
        return 0;
    return SYSTEM_POINTER_BASE + static_cast<HPOINTER>(index);
}
