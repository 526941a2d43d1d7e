// giflib's functions that write a GIF's frames, forwarded to it once a GIF is
// first written (SystemLibrary.h).
#include <gif_lib.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// EGifOpen is the one call here that can report a missing giflib, so it should come before the
// others, including those that take no file.
constexpr const char* gifLibrary = "libgif.so.7";
}

extern "C" {

// Without giflib no GIF is opened, as when its file can't be.
GifFileType* EGifOpen(void* userPtr, OutputFunc writeFunc, int* error) {
  PICTROVE_FORWARD(gifLibrary, EGifOpen);
  if (real == nullptr) {
    // giflib allows a null `error`, so it is checked before the code is stored.
    if (error != nullptr) *error = E_GIF_ERR_OPEN_FAILED;
    return nullptr;
  }
  return real(userPtr, writeFunc, error);
}

// Frees the file's structure, so the pointer mustn't be used afterwards. The reason for a failure
// comes through errorCode, as the structure can no longer hold it.
int EGifCloseFile(GifFileType* gifFile, int* errorCode) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifCloseFile);
  return real(gifFile, errorCode);
}

// Packs the delay, disposal and transparent colour into 4 bytes and returns that length;
// EGifPutExtension can then write them before the frame they apply to.
size_t EGifGCBToExtension(const GraphicsControlBlock* controlBlock, GifByteType* gifExtension) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifGCBToExtension);
  return real(controlBlock, gifExtension);
}

int EGifPutExtension(GifFileType* gifFile, const int gifExtCode, const int gifExtLen, const void* gifExtension) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutExtension);
  return real(gifFile, gifExtCode, gifExtLen, gifExtension);
}

int EGifPutExtensionBlock(GifFileType* gifFile, const int gifExtLen, const void* gifExtension) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutExtensionBlock);
  return real(gifFile, gifExtLen, gifExtension);
}

// Starts an extension made of several blocks: the leader, then each EGifPutExtensionBlock, then
// the trailer, without which a reader would take what follows for more blocks.
int EGifPutExtensionLeader(GifFileType* gifFile, const int gifExtCode) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutExtensionLeader);
  return real(gifFile, gifExtCode);
}

int EGifPutExtensionTrailer(GifFileType* gifFile) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutExtensionTrailer);
  return real(gifFile);
}

// Must come before the frame's pixels, since giflib counts the pixels EGifPutLine gives it against
// this width and height.
int EGifPutImageDesc(GifFileType* gifFile, const int gifLeft, const int gifTop, const int gifWidth, const int gifHeight,
                     const bool gifInterlace, const ColorMapObject* gifColorMap) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutImageDesc);
  return real(gifFile, gifLeft, gifTop, gifWidth, gifHeight, gifInterlace, gifColorMap);
}

int EGifPutLine(GifFileType* gifFile, GifPixelType* gifLine, int gifLineLen) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutLine);
  return real(gifFile, gifLine, gifLineLen);
}

int EGifPutScreenDesc(GifFileType* gifFile, const int gifWidth, const int gifHeight, const int gifColorRes,
                      const int gifBackGround, const ColorMapObject* gifColorMap) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifPutScreenDesc);
  return real(gifFile, gifWidth, gifHeight, gifColorRes, gifBackGround, gifColorMap);
}

// Has to be called before EGifPutScreenDesc, which writes the version at the start of the file.
void EGifSetGifVersion(GifFileType* gifFile, const bool gif89) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, EGifSetGifVersion);
  real(gifFile, gif89);
}

void GifFreeMapObject(ColorMapObject* object) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, GifFreeMapObject);
  real(object);
}

// colorCount must be a power of two: 256 works, while 200 gives nullptr, so a smaller palette has
// to be padded. The caller frees the map with GifFreeMapObject.
ColorMapObject* GifMakeMapObject(int colorCount, const GifColorType* colorMap) {
  PICTROVE_FORWARD_REQUIRED(gifLibrary, GifMakeMapObject);
  return real(colorCount, colorMap);
}

}  // extern "C"
