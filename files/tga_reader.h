#pragma once
// Targa pictures, plain or run-length encoded, colour-mapped, true-colour or
// grey. The image reader's own Targa plugin refuses all but plain true-colour
// files; this reader takes the files it refuses.
#include <QByteArray>
#include <QImage>

#include <optional>

namespace pm {

// Whether data starts with a Targa header this reader takes.
bool looksLikeTga(const QByteArray& data);
// The picture in a Targa file's bytes, as ARGB32; nothing when the header is
// not one this reader takes or its pixels would pass the allocation limit.
// Pixels past the end of a file cut short are black; a file with no pixel
// data at all is refused.
std::optional<QImage> readTga(const QByteArray& data);

}  // namespace pm
