/*
 * Reads pixels of the X root window on one display connection opened on first use, sampling a grid
 * every step pixels; the installed handler swallows X errors instead of letting Xlib's default one
 * end the process.
 */
#include "ScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

Display* display()
{
    static Display* d = XOpenDisplay(nullptr);
    return d;
}
} // namespace

void installXErrorHandler()
{
    XSetErrorHandler(ignoreErrors);
}

bool sampleScreen(int x, int y, int width, int height, int step, ScreenSamples& out)
{
    auto* d = display();
    if (d == nullptr || width <= 0 || height <= 0)
        return false;
    auto* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // Rounded up to match the loop: 1200 wide at step 16 gives 75 columns.
    out.columns = (width + step - 1) / step;
    out.rows = (height + step - 1) / step;
    out.pixels.clear();
    out.pixels.reserve(std::size_t(out.columns * out.rows));
    for (int row = 0; row < height; row += step)
        for (int column = 0; column < width; column += step)
            out.pixels.push_back(std::uint32_t(XGetPixel(image, column, row)) & 0xffffffu);
    XDestroyImage(image);
    return true;
}
