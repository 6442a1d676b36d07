#pragma once

#include <QByteArray>
#include <QPair>

// A colourful test image encoded at the given quality, so a re-encode has something to lose.
QByteArray MakeTestJpeg(int width, int height, int quality);
// Pixel width and height read back from a JPEG; {0, 0} when it does not decode.
QPair<int, int> JpegSize(const QByteArray& jpeg);
