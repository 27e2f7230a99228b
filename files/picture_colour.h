#pragma once
// Bringing a decoded picture into sRGB, the space the surface's pixels are in.
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

namespace pm {

// Converts image, whose pixels are in space, to sRGB. A space that is not
// valid or is sRGB already leaves the pixels as they are; so does a
// conversion that cannot be made. The result has no colour space set, as
// the pictures the image reader gives.
void convertToSrgb(QImage& image, const QColorSpace& space);
// The same for the space an ICC profile describes; an empty or unreadable
// profile is taken as sRGB.
void convertToSrgb(QImage& image, const QByteArray& iccProfile);

}  // namespace pm
