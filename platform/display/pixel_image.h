// The screen as pixels: what the window system draws on the pixel device and what the pixel
// displays show (the headless one writes it as a PNG, the X11 one puts it in its window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0x00RRGGBB a pixel, top row first: cairo's RGB24 and an X server's 24-bit TrueColor alike.
struct PixelImage {
    int cx = 0;
    int cy = 0;
    std::vector<uint32_t> pixels;
    std::string title;   // the active frame's title, for a display that shows one
    bool waitPointer = false;   // the program is busy: for a display that shows its own pointer
};

void ResizePixels(PixelImage& image, int cx, int cy);
// False with the reason when the file cannot be written.
bool WritePng(const PixelImage& image, const std::string& path, std::string& error);
// False with the reason when the file is not a PNG that can be read.
bool ReadPng(const std::string& path, PixelImage& image, std::string& error);
