#include "platform/devices/screen_png.h"

#include <png.h>

#include "platform/devices/planar_memory.h"
#include "tests/support/video_fixture.h"

namespace vt {
namespace {

const uint8_t* Pixel(const ScreenImage& image, int x, int y) { return &image.rgb[(size_t(y) * image.width + x) * 3]; }

std::vector<uint8_t> Rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }
std::vector<uint8_t> At(const ScreenImage& image, int x, int y) {
  const uint8_t* p = Pixel(image, x, y);
  return {p[0], p[1], p[2]};
}

TEST(ScreenPngTest, TextScreensAreDrawnWithTheFontInTheModesResolution) {
  auto m = VideoMachine();
  Int10(*m, 0x0200, 0, 0, 0x1800);  // cursor out of the way
  m->memory().Write<uint16_t>(0xB8000, 0x1FDB);  // full block, white on blue
  m->memory().Write<uint16_t>(0xB8002, 0x1F20);
  const ScreenImage image = m->video().active().Render();
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(At(image, 3, 5), Rgb(255, 255, 255));
  EXPECT_EQ(At(image, 8, 5), Rgb(255, 255, 255));  // the ninth column repeats block characters
  EXPECT_EQ(At(image, 12, 5), Rgb(0, 0, 170));
  EXPECT_EQ(At(image, 30, 5), Rgb(0, 0, 0));
}

TEST(ScreenPngTest, PlanarScreensGoThroughThePaletteAndTheFileReadsBack) {
  auto m = VideoMachine();
  Int10(*m, 0x0012);
  PlanarMemory& p = *m->video().active().planes();
  p.plane(2)[0] = 0x80;              // pixel 0: colour 4, red
  p.plane(0)[1] = p.plane(1)[1] = p.plane(2)[1] = p.plane(3)[1] = 0xFF;  // pixels 8-15: colour 15
  p.plane(1)[2] = p.plane(2)[2] = 0xFF;  // colour 6 shows as brown (palette entry 14h)
  const ScreenImage image = m->video().active().Render();
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(At(image, 0, 0), Rgb(170, 0, 0));
  EXPECT_EQ(At(image, 1, 0), Rgb(0, 0, 0));
  EXPECT_EQ(At(image, 9, 0), Rgb(255, 255, 255));
  EXPECT_EQ(At(image, 16, 0), Rgb(170, 85, 0));

  std::string png, error;
  ASSERT_TRUE(EncodeScreenPng(image, &png, &error)) << error;
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
  read.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(read.width, 640u);
  EXPECT_EQ(read.height, 480u);
  EXPECT_EQ(rgb, image.rgb);
  EXPECT_FALSE(EncodeScreenPng(ScreenImage{}, &png, &error));
  EXPECT_EQ(error, "no picture on the screen");
}

TEST(ScreenPngTest, MonochromeGraphicsShowVideoAndIntensityPlanes) {
  auto m = VideoMachine(DisplayAdapter::kEga, DisplayMonitor::kMonochrome);
  Int10(*m, 0x000F);
  PlanarMemory& p = *m->video().active().planes();
  p.plane(0)[0] = 0xC0;
  p.plane(2)[0] = 0x80;
  const ScreenImage image = m->video().active().Render();
  EXPECT_EQ(image.height, 350);
  EXPECT_EQ(At(image, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(At(image, 1, 0), Rgb(170, 170, 170));
  EXPECT_EQ(At(image, 2, 0), Rgb(0, 0, 0));
}

TEST(ScreenPngTest, FileNamesStayInsideTheirDirectory) {
  EXPECT_EQ(ScreenFileName("KORVA PIXELS004-final"), "KORVA_PIXELS004-final.png");
  EXPECT_EQ(ScreenFileName("../../etc/passwd"), "etcpasswd.png");
  EXPECT_EQ(ScreenFileName("/"), "screen.png");
}

}  // namespace
}  // namespace vt
