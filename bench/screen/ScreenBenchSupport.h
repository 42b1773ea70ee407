#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <sys/types.h>

// What both screen benchmarks measure with and draw on.
namespace screenbench {

// The median time of one run of fn, in microseconds.
double MedianMicroseconds(int runs, const std::function<void()>& fn);

// Starts an Xvfb of width × height at 24 bits on a display it picks itself; its process, or -1.
pid_t StartXvfb(std::string& display, int width, int height);

// Keeps the process on the first core it may use, so a figure is one core's work.
void PinToOneCore();

// A desktop as an operator's screen shows one: a wallpaper, a task bar and two windows with
// title bars and lines of text (antialiased or not), as 32-bit RGB.
QImage Desktop(int width, int height, bool antialiased = true);

} // namespace screenbench
