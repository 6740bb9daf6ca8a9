// PNG files of the pixel screen, through cairo.
#include "platform/display/pixel_image.h"

#include <cairo.h>

#include <cstddef>

namespace {

constexpr uint32_t RGB_MASK = 0x00FFFFFF;

}  // namespace

// Makes every pixel black and leaves the title alone. Both sizes must be zero or more, since the
// casts would turn a negative one into a huge count.
void ResizePixels(PixelImage& image, int cx, int cy)
{
    image.cx = cx;
    image.cy = cy;
    image.pixels.assign(static_cast<size_t>(cx) * static_cast<size_t>(cy), 0);
}

bool WritePng(const PixelImage& image, const std::string& path, std::string& error)
{
    if (image.cx <= 0 || image.cy <= 0) {
        error = "nothing drawn yet";
        return false;
    }
    PixelImage copy = image;   // cairo takes the data as writable
    // The surface uses the memory of `copy` without owning it, so `copy` must outlive it. The last
    // argument is the row length in bytes: 640 pixels take 2560.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy.pixels.data()), CAIRO_FORMAT_RGB24, copy.cx, copy.cy,
        copy.cx * static_cast<int>(sizeof(uint32_t)));
    // If the surface could not be created, this call returns that error, so one check covers both
    // steps.
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, PixelImage& image, std::string& error)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        // Cairo returns a surface object even on failure, and it must be released too. `image` is
        // untouched in this case.
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    ResizePixels(image, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.cy; y++) {
        // The stride counts bytes and may exceed the width of the pixels, so each row is found
        // from it and not from cx.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.cx; x++)
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.cx) + static_cast<size_t>(x)] =
                row[x] & RGB_MASK;
    }
    cairo_surface_destroy(surface);
    return true;
}
