#pragma once
// Decoding the commonest JPEG, a plain colour one, straight into the 32-bit
// rows the surface keeps. The image reader decodes each row into a byte
// triple buffer first and widens it afterwards; asking the codec for four
// bytes a pixel saves that pass, about a fifth of the decode.
#include <QIODevice>
#include <QImage>
#include <QString>

namespace pm {

// Decodes the JPEG file at path into target, an RGB32 image of the size the
// file declares, with the resolution the image reader would give it. Only a
// three-component JPEG without comments or application data other than the
// JFIF and Adobe headers is taken: the reader gives the others a colour
// profile, text or a turn. False, with target's pixels undefined, when the
// file is not such a JPEG or any error stops the decode, so that the image
// reader can take the file instead; its first warning is printed only when
// the decode succeeds.
bool decodePlainJpeg(const QString& path, QImage& target);
// The same from an open file, read from its start; the file is left at the
// position it had.
bool decodePlainJpeg(QIODevice& file, QImage& target);

// How much of a JPEG a decode makes: the picture scaled down by denominator
// (1, 2, 4 or 8, as the codec's inverse transform does it), and of that only
// the top-left target-sized part. The codec decodes only the rows down to
// the part's bottom and, for a narrower part, the blocks of its columns and
// a margin; the part's pixels are those a whole decode gives. A large
// baseline file with restart markers is decoded in stripes of its restart
// intervals on threads, to the same pixels.
struct JpegPart {
    int denominator = 1;
    bool corner = false;  // target may be smaller than the scaled picture
};
bool decodePlainJpeg(QIODevice& file, QImage& target, JpegPart part);

}  // namespace pm
