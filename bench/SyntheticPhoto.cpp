#include "bench/SyntheticPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace pictrove::bench {

namespace {

std::uint32_t hashed(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  return h ^ (h >> 15);
}

float lattice(int x, int y, std::uint32_t seed) {
  return static_cast<float>(hashed(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) /
         16777216.0f;
}

// Smooth value noise in [0, 1).
float noise(float x, float y, std::uint32_t seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fractal(float x, float y, int octaves, std::uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o, x *= 2.03f, y *= 2.03f, weight *= 0.5f) {
    sum += weight * noise(x, y, seed + static_cast<std::uint32_t>(o));
    total += weight;
  }
  return sum / total;
}

// Sensor noise: roughly normal, from four uniform draws.
float grain(int x, int y, std::uint32_t seed) {
  std::uint32_t h = hashed(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed);
  return ((h & 255) + (h >> 8 & 255) + (h >> 16 & 255) + (h >> 24)) / 255.0f - 2.0f;
}

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

void paintRows(QImage& image, int from, int to) {
  const int w = image.width(), h = image.height();
  // Features scale with the picture, so that 1080p and 4K look alike.
  const float unit = static_cast<float>(w) / 3840.0f;
  for (int y = from; y < to; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const float v = static_cast<float>(y) / h;
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(x) / w;
      const float px = x / unit, py = y / unit;
      // Two ridges and the foliage in front of them.
      const float farRidge = 0.38f + 0.10f * fractal(px / 900, 0.5f, 5, 11);
      const float nearRidge = 0.52f + 0.12f * fractal(px / 500, 3.5f, 6, 23);
      float r, g, b;
      if (v < farRidge) {
        const float cloud = std::max(0.0f, fractal(px / 700, py / 260, 6, 5) - 0.45f) * 2.2f;
        r = 90 + 110 * v + 150 * cloud;
        g = 140 + 80 * v + 140 * cloud;
        b = 215 + 20 * v + 110 * cloud;
      } else if (v < nearRidge) {
        const float rock = fractal(px / 60, py / 60, 6, 31);
        const float haze = 1 - (v - farRidge) / (nearRidge - farRidge);
        r = 70 + 90 * rock + 60 * haze;
        g = 85 + 80 * rock + 60 * haze;
        b = 105 + 60 * rock + 70 * haze;
      } else {
        // Leaves and grass: detail down to a few pixels, light and shade.
        const float leaf = fractal(px / 14, py / 9, 4, 41);
        const float patch = fractal(px / 240, py / 180, 4, 53);
        const float light = 0.55f + 0.9f * fractal(px / 90, py / 70, 3, 67);
        r = (35 + 90 * patch + 70 * leaf) * light;
        g = (70 + 80 * leaf + 50 * (1 - patch)) * light;
        b = (25 + 40 * leaf) * light;
      }
      // The lens darkens the corners; the sensor adds grain to everything.
      const float dx = u - 0.5f, dy = v - 0.5f;
      const float vignette = 1 - 0.35f * (dx * dx + dy * dy);
      const float luma = 3.2f * grain(x, y, 97);
      row[x] = qRgb(channel(r * vignette + luma + 1.5f * grain(x, y, 101)),
                    channel(g * vignette + luma + 1.2f * grain(x, y, 103)),
                    channel(b * vignette + luma + 1.8f * grain(x, y, 107)));
    }
  }
}

}  // namespace

QImage syntheticPhoto(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] { paintRows(image, height * t / threads, height * (t + 1) / threads); });
  for (auto& worker : workers) worker.join();
  return image;
}

}  // namespace pictrove::bench
