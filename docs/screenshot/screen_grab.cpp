// Saves what an X display shows as a PNG, cut to the windows on it: the README's picture of the
// server window is taken from a real window on a virtual display (scripts/screenshot), not drawn
// offscreen, so it shows the fonts and the frame a hotel's screen shows.
//
//   screen_grab <out.png>      (DISPLAY names the display)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_grab <out.png>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "screen_grab: no screen on this display\n");
    return 1;
  }
  QImage image = screen->grabWindow(0).toImage();
  if (image.isNull()) {
    std::fprintf(stderr, "screen_grab: the display could not be read\n");
    return 1;
  }
  // The bare root window is one colour; the windows are what differs from it. Without a window
  // manager a window opens at the top left, so the far corner shows the root.
  QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    std::fprintf(stderr, "screen_grab: nothing is shown on the display\n");
    return 1;
  }
  if (!image.copy(left, top, right - left + 1, bottom - top + 1).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "screen_grab: %s could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
