#pragma once
// The memory a picture is decoded into.
//
// It is zeroed: a decoder may leave pixels unwritten (a BMP cut short keeps
// the rows it never reached, run-length BMPs skip pixels), and those must be
// black, not whatever the memory held before.
//
// While the undo history grows, each opened picture needs memory the program
// has never used, and its first touch (a page fault per 4 KB) costs about as
// much as decoding. For pictures that fit the surface, one block is therefore
// made ready ahead, zeroed and touched on a helper thread while the current
// picture decodes, and the next picture of the same size decodes into it.
// PELUMOVER_NO_READY_MEMORY=1 in the environment (read once, for tests)
// switches the helper off: every picture then takes fresh memory.
#include <QImage>
#include <QSize>

#include <cstddef>

namespace pm {

// A zeroed image of the given size and format, or a null one when its pixels
// would pass the image reader's allocation limit or cannot be had. With
// keepReady, the block made ready ahead is used when it has the very size
// needed, and one of that size is made ready for the next call.
QImage zeroedImage(QSize size, QImage::Format format, bool keepReady);

// For tests: waits until the block asked for last is made, and returns its
// size in bytes; 0 when no block is ready.
std::size_t readyPictureBytes();

}  // namespace pm
