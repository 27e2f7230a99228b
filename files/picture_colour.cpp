/*
 * Converts a working copy to sRGB and moves it into the caller's image last, so each early return
 * leaves the original untouched.
 */
#include "files/picture_colour.h"

namespace pm {

void convertToSrgb(QImage& image, const QColorSpace& space) {
    if (image.isNull() || !space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return;
    // The colour transform works on 32-bit pixels with straight alpha or none.
    const QImage::Format work = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage converted = image.convertToFormat(work);
    if (converted.isNull()) return;
    // This only labels the pixels; the next call needs the label as its source space to change
    // their values.
    converted.setColorSpace(space);
    converted.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    if (converted.isNull()) return;
    converted.setColorSpace(QColorSpace());
    image = std::move(converted);
}

void convertToSrgb(QImage& image, const QByteArray& iccProfile) {
    if (iccProfile.isEmpty()) return;
    // A profile Qt cannot parse gives an invalid space, on which the other overload returns at
    // once.
    convertToSrgb(image, QColorSpace::fromIccProfile(iccProfile));
}

}  // namespace pm
