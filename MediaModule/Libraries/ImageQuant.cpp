// libimagequant's functions that reduce a GIF's colours, forwarded to it
// once a GIF is written (SystemLibrary.h). Its OpenMP runtime isn't: Qt's
// BLAKE2 library loads that at the start anyway.
#include <libimagequant.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// The objects build on each other: attributes first, then an image or histogram, then a result.
// Each kind has its own destroy function.
constexpr const char* imagequant = "libimagequant.so.0";
}

extern "C" {

// The one forwarder here that returns nullptr without the library, so callers must check it before
// going on.
liq_attr* liq_attr_create() {
  PICTROVE_FORWARD(imagequant, liq_attr_create);
  return real == nullptr ? nullptr : real();
}

void liq_attr_destroy(liq_attr* attr) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_attr_destroy);
  real(attr);
}

// Accepts 2 to 256 and returns an error outside that range, leaving the setting as it was.
liq_error liq_set_max_colors(liq_attr* attr, int colors) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_set_max_colors);
  return real(attr, colors);
}

// Lower speeds take longer and give a better palette.
liq_error liq_set_speed(liq_attr* attr, int speed) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_set_speed);
  return real(attr, speed);
}

liq_histogram* liq_histogram_create(const liq_attr* attr) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_histogram_create);
  return real(attr);
}

// Adding several images before liq_histogram_quantize gives one palette that serves them all.
liq_error liq_histogram_add_image(liq_histogram* histogram, const liq_attr* attr, liq_image* image) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_histogram_add_image);
  return real(histogram, attr, image);
}

// `result` is usable only when this returns LIQ_OK.
liq_error liq_histogram_quantize(liq_histogram* const histogram, liq_attr* const options, liq_result** result) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_histogram_quantize);
  return real(histogram, options, result);
}

void liq_histogram_destroy(liq_histogram* histogram) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_histogram_destroy);
  real(histogram);
}

// The pixels aren't copied, so `bitmap` must stay alive and unchanged until the image is
// destroyed. A gamma of 0 means the usual sRGB one.
liq_image* liq_image_create_rgba(const liq_attr* attr, const void* bitmap, int width, int height, double gamma) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_image_create_rgba);
  return real(attr, bitmap, width, height, gamma);
}

// Makes a palette for this single image, where the histogram makes a shared one.
liq_error liq_image_quantize(liq_image* const image, liq_attr* const options, liq_result** result) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_image_quantize);
  return real(image, options, result);
}

void liq_image_destroy(liq_image* image) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_image_destroy);
  real(image);
}

// Runs from 0, no dithering, to 1, and must be set before the image is remapped to have an effect.
liq_error liq_set_dithering_level(liq_result* result, float level) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_set_dithering_level);
  return real(result, level);
}

// The palette belongs to the result, so copy it before liq_result_destroy. Read it after
// liq_write_remapped_image, which may still refine the colours.
const liq_palette* liq_get_palette(liq_result* result) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_get_palette);
  return real(result);
}

// Writes one palette index per pixel, so an image of 320 by 200 needs a buffer of at least 64000
// bytes; a smaller one is refused with an error.
liq_error liq_write_remapped_image(liq_result* result, liq_image* image, void* buffer, size_t size) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_write_remapped_image);
  return real(result, image, buffer, size);
}

void liq_result_destroy(liq_result* result) {
  PICTROVE_FORWARD_REQUIRED(imagequant, liq_result_destroy);
  real(result);
}

}  // extern "C"
