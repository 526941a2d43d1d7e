#pragma once
#include <QImage>

namespace pictrove::bench {

// A landscape as a camera would take it, made the same every time: sky with
// clouds, ridges, foliage with fine texture and the sensor's noise on every
// pixel, so that it compresses about as a real photo does. Opaque RGB32.
QImage syntheticPhoto(int width, int height);

}  // namespace pictrove::bench
