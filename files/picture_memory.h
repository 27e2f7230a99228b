#pragma once
// The memory a picture is decoded into.
//
// It is zeroed: a decoder may leave pixels unwritten (a BMP cut short keeps
// the rows it never reached, run-length BMPs skip pixels), and those must be
// black, not whatever the memory held before.
#include <QImage>
#include <QSize>

namespace pm {

// A zeroed image of the given size and format, or a null one when its pixels
// would pass the image reader's allocation limit or cannot be had.
QImage zeroedImage(QSize size, QImage::Format format);

}  // namespace pm
