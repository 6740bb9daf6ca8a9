// OS/2 colour pointer files ("CP"): two bitmap headers with their palettes, the AND and XOR
// masks as one 1-bit bitmap of double height, and the colour image. Read defensively: every
// field is checked against the size of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A pixel of the picture: a PM colour index, or one of these.
constexpr int8_t POINTER_TRANSPARENT = -100;
constexpr int8_t POINTER_INVERTED = -101;

struct PointerImage {
    int cx = 0;
    int cy = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<int8_t> pixels;   // cx * cy, top row first
};

// False with the reason in `error` when the data is not a colour pointer this reader takes.
bool ParsePointerFile(const uint8_t* data, size_t size, PointerImage& image, std::string& error);
// The PM colour index nearest to a colour.
int8_t NearestColourIndex(int red, int green, int blue);
