// The cairo and fontconfig calls of the pixel device (pm/gpi.cpp) and the PNG files
// (display/pixel_image.cpp), through the libraries loaded on the first of them.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "platform/display/host_libraries.h"

// Ties a forwarding definition to cairo's library and leaves the rest to HOST_CALL. The parameters
// and the arguments each come in their own parentheses, so that their commas do not split the
// macro's arguments. `args` has to repeat the names of `params` in the same order: two doubles
// swapped there would still compile. A function without parameters is written (void), ().
#define CAIRO_CALL(result, name, params, args) HOST_CALL(CairoLibrary(), result, name, params, args)

// cairo.h already declares these names, and the entries repeat the result and parameter types from
// there. They stand in alphabetical order.
CAIRO_CALL(void, cairo_arc, (cairo_t * cr, double xc, double yc, double radius, double angle1, double angle2),
           (cr, xc, yc, radius, angle1, angle2))
CAIRO_CALL(void, cairo_clip, (cairo_t * cr), (cr))
CAIRO_CALL(cairo_t*, cairo_create, (cairo_surface_t * target), (target))
CAIRO_CALL(void, cairo_destroy, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_fill, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_font_extents, (cairo_t * cr, cairo_font_extents_t* extents), (cr, extents))
CAIRO_CALL(cairo_font_options_t*, cairo_font_options_create, (void), ())
CAIRO_CALL(void, cairo_font_options_destroy, (cairo_font_options_t * options), (options))
CAIRO_CALL(void, cairo_font_options_set_antialias, (cairo_font_options_t * options, cairo_antialias_t antialias),
           (options, antialias))
CAIRO_CALL(void, cairo_font_options_set_hint_metrics,
           (cairo_font_options_t * options, cairo_hint_metrics_t hintMetrics), (options, hintMetrics))
CAIRO_CALL(void, cairo_font_options_set_hint_style, (cairo_font_options_t * options, cairo_hint_style_t hintStyle),
           (options, hintStyle))
CAIRO_CALL(cairo_surface_t*, cairo_image_surface_create_for_data,
           (unsigned char* data, cairo_format_t format, int width, int height, int stride),
           (data, format, width, height, stride))
CAIRO_CALL(cairo_surface_t*, cairo_image_surface_create_from_png, (const char* filename), (filename))
CAIRO_CALL(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t * surface), (surface))
CAIRO_CALL(int, cairo_image_surface_get_height, (cairo_surface_t * surface), (surface))
CAIRO_CALL(int, cairo_image_surface_get_stride, (cairo_surface_t * surface), (surface))
CAIRO_CALL(int, cairo_image_surface_get_width, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
CAIRO_CALL(void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
CAIRO_CALL(void, cairo_rectangle, (cairo_t * cr, double x, double y, double width, double height),
           (cr, x, y, width, height))
CAIRO_CALL(void, cairo_reset_clip, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_restore, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_save, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_select_font_face,
           (cairo_t * cr, const char* family, cairo_font_slant_t slant, cairo_font_weight_t weight),
           (cr, family, slant, weight))
CAIRO_CALL(void, cairo_set_antialias, (cairo_t * cr, cairo_antialias_t antialias), (cr, antialias))
CAIRO_CALL(void, cairo_set_font_options, (cairo_t * cr, const cairo_font_options_t* options), (cr, options))
CAIRO_CALL(void, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
CAIRO_CALL(void, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
CAIRO_CALL(void, cairo_set_source_rgb, (cairo_t * cr, double red, double green, double blue), (cr, red, green, blue))
CAIRO_CALL(void, cairo_show_text, (cairo_t * cr, const char* utf8), (cr, utf8))
CAIRO_CALL(const char*, cairo_status_to_string, (cairo_status_t status), (status))
CAIRO_CALL(void, cairo_stroke, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_surface_mark_dirty, (cairo_surface_t * surface), (surface))
CAIRO_CALL(cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
CAIRO_CALL(cairo_status_t, cairo_surface_write_to_png, (cairo_surface_t * surface, const char* filename),
           (surface, filename))
CAIRO_CALL(void, cairo_text_extents, (cairo_t * cr, const char* utf8, cairo_text_extents_t* extents),
           (cr, utf8, extents))

// The caches these two release at exit exist only once cairo has drawn: a process that never
// loaded the libraries has nothing to release and does not load them to say so.
extern "C" __attribute__((visibility("hidden"))) void cairo_debug_reset_static_data(void)
{
    // decltype only takes the function's type and calls nothing, so the cast gives the looked-up
    // address the right signature and the call goes to the library's function, not back into this
    // one. The definition is hidden and so stays out of the dynamic symbol table, where a lookup
    // by name could otherwise meet it. Cairo's objects must be destroyed before this runs, since
    // it drops data that live ones may still use.
    if (HostLibraryLoaded(CairoLibrary()))
        reinterpret_cast<decltype(&cairo_debug_reset_static_data)>(
            HostSymbol(CairoLibrary(), "cairo_debug_reset_static_data"))();
}

// Cairo's font caches hold fontconfig objects, so cairo_debug_reset_static_data has to run before
// this: FcFini expects that nobody holds on to them any more.
extern "C" __attribute__((visibility("hidden"))) void FcFini(void)
{
    // The test asks for cairo's library although the symbol comes from fontconfig's, because it is
    // cairo's drawing that fills the caches. A process that showed only cells returns here without
    // a lookup.
    if (HostLibraryLoaded(CairoLibrary()))
        reinterpret_cast<decltype(&FcFini)>(HostSymbol(FontconfigLibrary(), "FcFini"))();
}
